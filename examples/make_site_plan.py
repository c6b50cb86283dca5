#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
# Makes examples/drawings/harbour-site.dxf with Debian's python3-ezdxf: a small site plan in model
# space and two paper-space layouts that show it through viewports, an ISO A3 sheet of the
# whole site and an A4 sheet of the entrance, as an office's CAD program would save them.
#   /usr/bin/python3 examples/make_site_plan.py
import pathlib

import ezdxf

doc = ezdxf.new("R2010", setup=True)
doc.header["$INSUNITS"] = 4  # millimetres
doc.header["$MEASUREMENT"] = 1
for name, colour in (("WALLS", 7), ("SITE", 3), ("TEXT", 7), ("TREES", 3)):
    doc.layers.add(name, color=colour)

msp = doc.modelspace()
# The site boundary and two buildings, in millimetres of the real site (1 m = 1000).
msp.add_lwpolyline([(0, 0), (60000, 0), (60000, 40000), (0, 40000)], close=True,
                   dxfattribs={"layer": "SITE"})
msp.add_lwpolyline([(8000, 8000), (30000, 8000), (30000, 24000), (8000, 24000)], close=True,
                   dxfattribs={"layer": "WALLS", "const_width": 300})
msp.add_lwpolyline([(36000, 10000), (52000, 10000), (52000, 30000), (36000, 30000)], close=True,
                   dxfattribs={"layer": "WALLS", "const_width": 300})
# The entrance: a door swing and its steps.
msp.add_line((17000, 8000), (18000, 8000), dxfattribs={"layer": "WALLS"})
msp.add_arc((17000, 8000), 1000, 270, 360, dxfattribs={"layer": "WALLS"})
for step in range(4):
    y = 7600 - step * 400
    msp.add_line((16500, y), (18500, y), dxfattribs={"layer": "SITE"})
for x, y in ((4000, 32000), (12000, 34000), (56000, 4000), (56000, 36000)):
    msp.add_circle((x, y), 1500, dxfattribs={"layer": "TREES"})
for text, x, y in (("OFFICES", 19000, 16000), ("STORE", 44000, 20000), ("ENTRANCE", 15600, 5400)):
    msp.add_text(text, height=600, dxfattribs={"layer": "TEXT"}).set_placement((x, y))

# The site on ISO A3 landscape at 1:200.
site = doc.layouts.new("Site A3")
site.page_setup(size=(420, 297), margins=(10, 10, 10, 10), units="mm")
site.add_viewport(center=(200, 150), size=(360, 240), view_center_point=(30000, 20000),
                  view_height=48000)
site.add_text("HARBOUR OFFICES - SITE PLAN 1:200", height=5,
              dxfattribs={"layer": "TEXT"}).set_placement((20, 15))

# The entrance on A4 portrait at 1:50.
entrance = doc.layouts.new("Entrance A4")
entrance.page_setup(size=(210, 297), margins=(10, 10, 10, 10), units="mm")
entrance.add_viewport(center=(95, 150), size=(170, 200), view_center_point=(17500, 7000),
                      view_height=10000)
entrance.add_text("ENTRANCE 1:50", height=5, dxfattribs={"layer": "TEXT"}).set_placement((20, 20))

doc.layouts.delete("Layout1")
doc.layouts.set_active_layout("Site A3")
doc.saveas(pathlib.Path(__file__).parent / "drawings" / "harbour-site.dxf")
