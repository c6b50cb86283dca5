#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the DXF fixtures of the host's tests with ezdxf (Debian's python3-ezdxf).

The fixtures are kept in the repository, so the tests need no Python; run this again after
changing it: /usr/bin/python3 tests/host/dxf/make_fixtures.py
"""
import math
import os

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def save(doc, name, **kwargs):
    doc.header["$INSUNITS"] = 4  # millimetres; ezdxf's own default is metres
    doc.saveas(os.path.join(HERE, name), **kwargs)


def set_limits(doc, low, high):
    """Model space's limits; ezdxf writes the header's from its model layout."""
    layout = doc.modelspace().dxf_layout.dxf
    layout.limmin = low
    layout.limmax = high


def layouts():
    """Two layouts with paper, each seeing a circle of radius 50 through a viewport, and one
    layout with nothing but its overall viewport. The second layout was active when saved."""
    doc = ezdxf.new("R2018", setup=True)
    doc.header["$INSUNITS"] = 4
    doc.layers.add("PARTS", color=5, lineweight=50)
    doc.layers.add("NOTES", color=7)
    doc.layers.add("HIDDEN_HERE", color=1)
    msp = doc.modelspace()
    msp.add_circle((100, 100), 50, dxfattribs={"layer": "PARTS"})
    msp.add_text("MODEL WORDS", dxfattribs={"layer": "NOTES", "height": 8}).set_placement((60, 40))
    msp.add_text("FROZEN IN VIEWPORT", dxfattribs={"layer": "HIDDEN_HERE", "height": 8}
                 ).set_placement((60, 160))

    doc.layouts.rename("Layout1", "Sheet A3")
    a3 = doc.layouts.get("Sheet A3")
    a3.page_setup(size=(420, 297), margins=(0, 0, 0, 0), units="mm")
    # 300 units of model space in 150 mm of paper: 1:2, so the circle is 25 mm across its radius.
    viewport = a3.add_viewport(center=(210, 148.5), size=(200, 150),
                               view_center_point=(100, 100), view_height=300)
    viewport.frozen_layers = ["HIDDEN_HERE"]
    a3.add_text("TITLE A3", dxfattribs={"height": 5}).set_placement((20, 20))

    a4 = doc.layouts.new("Sheet A4")
    a4.page_setup(size=(210, 297), margins=(0, 0, 0, 0), units="mm")
    a4.add_viewport(center=(105, 150), size=(180, 180), view_center_point=(100, 100),
                    view_height=180)
    a4.add_text("TITLE A4", dxfattribs={"height": 5}).set_placement((20, 20))

    doc.layouts.new("Empty")
    doc.layouts.set_active_layout("Sheet A4")
    save(doc, "layouts.dxf")
    save(doc, "layouts-binary.dxf", fmt="bin")


def clipped_viewport():
    """A layout whose viewport onto a filled square is clipped by a circle of radius 40."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_solid([(0, 0), (200, 0), (0, 200), (200, 200)])
    layout = doc.layouts.get("Layout1")
    layout.page_setup(size=(210, 297), margins=(0, 0, 0, 0), units="mm")
    boundary = layout.add_circle((105, 150), 40)
    viewport = layout.add_viewport(center=(105, 150), size=(180, 180),
                                   view_center_point=(100, 100), view_height=180)
    viewport.dxf.flags = viewport.dxf.flags | 0x10000
    viewport.dxf.clipping_boundary_handle = boundary.dxf.handle
    save(doc, "clipped-viewport.dxf")


def r12_ansi_1252():
    """An R12 file whose words are in code page 1252."""
    doc = ezdxf.new("R12")
    doc.header["$DWGCODEPAGE"] = "ANSI_1252"
    msp = doc.modelspace()
    msp.add_text("Straße Ø12 café", dxfattribs={"height": 10}).set_placement((0, 0))
    msp.add_line((0, -10), (200, -10))
    save(doc, "r12-ansi-1252.dxf", encoding="cp1252")
    save(doc, "r12-ansi-1252-binary.dxf", fmt="bin")


def nested_blocks():
    """A tag with an attribute inside a room, the room turned and placed twice."""
    doc = ezdxf.new("R2010")
    tag = doc.blocks.new("TAG")
    tag.add_circle((0, 0), 5)
    tag.add_attdef("NUMBER", (6, 0), dxfattribs={"height": 4, "prompt": "ATTDEF PROMPT"})
    room = doc.blocks.new("ROOM")
    room.add_lwpolyline([(0, 0), (60, 0), (60, 40), (0, 40)], close=True)
    room.add_blockref("TAG", (30, 20), dxfattribs={"rotation": 90}).add_auto_attribs(
        {"NUMBER": "R-101"})
    msp = doc.modelspace()
    msp.add_blockref("ROOM", (0, 0), dxfattribs={"rotation": 30})
    msp.add_blockref("ROOM", (120, 0), dxfattribs={"xscale": -1, "insert": (180, 0)}
                     ).add_auto_attribs({})
    msp.add_blockref("TAG", (100, 80)).add_auto_attribs({"NUMBER": "R-202"})
    save(doc, "nested-blocks.dxf")


def hatch_and_dashes():
    """A square crossed by a patterned hatch, a filled circle, and a dashed line above them."""
    doc = ezdxf.new("R2010", setup=True)
    msp = doc.modelspace()
    hatch = msp.add_hatch(color=7)
    hatch.set_pattern_fill("ANSI31", scale=4)
    hatch.paths.add_polyline_path([(0, 0), (100, 0), (100, 100), (0, 100)], is_closed=True)
    solid = msp.add_hatch(color=7)
    solid.paths.add_edge_path().add_arc((160, 50), 30, 0, 360)
    msp.add_line((0, 130), (200, 130), dxfattribs={"linetype": "DASHED", "lineweight": 50})
    doc.header["$LTSCALE"] = 20
    set_limits(doc, (0, 0), (200, 130))
    save(doc, "hatch-and-dashes.dxf")


def every_kind():
    """One of each kind of entity the host draws, each in its own 100-unit cell, with words
    beside it."""
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    cells = {}

    def cell(i):
        return (i % 4) * 100, -(i // 4) * 100

    def label(i, words):
        x, y = cell(i)
        msp.add_text(words, dxfattribs={"height": 4}).set_placement((x + 5, y + 5))

    x, y = cell(0)
    msp.add_ellipse((x + 50, y + 50), major_axis=(40, 0), ratio=0.5)
    label(0, "ELLIPSE")
    x, y = cell(1)
    msp.add_spline([(x + 10, y + 20), (x + 30, y + 80), (x + 60, y + 20), (x + 90, y + 80)])
    label(1, "SPLINE")
    x, y = cell(2)
    msp.add_polyline2d([(x + 10, y + 20), (x + 50, y + 20), (x + 90, y + 60)],
                       dxfattribs={"default_start_width": 4, "default_end_width": 4})
    label(2, "POLYLINE")
    x, y = cell(3)
    msp.add_solid([(x + 10, y + 20), (x + 90, y + 20), (x + 10, y + 90), (x + 90, y + 90)])
    label(3, "SOLID")
    x, y = cell(4)
    msp.add_3dface([(x + 10, y + 20), (x + 90, y + 20), (x + 90, y + 90), (x + 10, y + 90)])
    label(4, "FACE")
    x, y = cell(5)
    msp.add_point((x + 50, y + 50))
    label(5, "POINT")
    x, y = cell(6)
    msp.add_trace([(x + 10, y + 20), (x + 90, y + 20), (x + 10, y + 40), (x + 90, y + 40)])
    label(6, "TRACE")
    x, y = cell(7)
    msp.add_mtext("Wrapped words go on\\Pthree lines {\\H2x;BIG} \\S1/2;",
                  dxfattribs={"char_height": 4, "width": 40, "insert": (x + 10, y + 90)})
    label(7, "MTEXT")
    x, y = cell(8)
    msp.add_xline((x + 50, y + 50), (1, 1))
    label(8, "XLINE")
    x, y = cell(9)
    msp.add_solid([(x + 10, y + 20), (x + 90, y + 20), (x + 10, y + 90), (x + 90, y + 90)],
                  dxfattribs={"color": 5, "true_color": ezdxf.rgb2int((230, 120, 20))})
    label(9, "TRUE COLOUR")
    set_limits(doc, (0, -300), (400, 100))
    save(doc, "every-kind.dxf")


def multileader():
    """A multileader with text, as recent versions write it: one leader line with an
    arrowhead, a landing, and its words to the right."""
    from ezdxf.math import Vec2
    from ezdxf.render import mleader
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    builder = msp.add_multileader_mtext("Standard")
    builder.set_content("SEE NOTE 4", char_height=5)
    builder.add_leader_line(mleader.ConnectionSide.left, [Vec2(0, 0)])
    builder.build(insert=Vec2(60, 30))
    set_limits(doc, (0, -10), (140, 50))
    save(doc, "multileader.dxf")


layouts()
clipped_viewport()
r12_ansi_1252()
nested_blocks()
hatch_and_dashes()
every_kind()
multileader()
