#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Compares how Quillset prints DXF files with how an independent renderer draws them.

For every DXF file under the folders named, the first sheet Quillset prints (through
orvanta-host, to PDF) is set beside the same layout drawn by ezdxf's drawing add-on with
matplotlib. Both pictures are cut to their ink, brought to one size, and compared: a file
matches when at least MATCH of each picture's ink lies within a few pixels of the other's, and
their shapes agree. Files that ezdxf draws nothing of are left out of the figures; a page of
ours that is blank without a warning is counted on its own.

The add-on draws all of model space into every viewport and draws no IMAGE, so it is not
trusted for either: a paper layout's reference is composed here, its own entities drawn with
the add-on and, in each viewport's rectangle, only the part of model space that viewport's
window shows (from its view centre and target, at its view height, without the layers frozen
in it); a sheet that holds an
IMAGE is listed as one the reference is blind to and left out of the figures.

    /usr/bin/python3 scripts/compare_dxf.py --quillset build/test/bin/quillset \\
        --out /tmp/compare tests/corpus/dxf /usr/share/librecad/library

Needs Debian's python3-ezdxf, python3-matplotlib, python3-numpy and python3-pil
(scripts/install-deps.sh compare), poppler-utils, and a session bus.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

MATCH = 0.8          # the share of ink that must lie near the other picture's
NEAR_PIXELS = 3      # how near, on a picture whose longer side is SIDE pixels
SIDE = 300
INK = 220            # grey levels below this are ink on the reference's picture
HAIRLINE_INK = 250   # and on ours, whose hairlines thin to light grey at this size


def dxf_files(folders):
    found = []
    for folder in folders:
        for root, _, names in os.walk(folder):
            found += [os.path.abspath(os.path.join(root, n)) for n in names
                      if n.lower().endswith(".dxf")]
    return sorted(found)


def render_region(doc, layout, png, region, pixels_per_unit, filter_func=None, hidden=()):
    """Draws what layout holds within region (x0, y0, x1, y1, in its units) into png, black on
    white, at pixels_per_unit, without the layers named in hidden."""
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    x0, y0, x1, y1 = region
    width = max(1, round((x1 - x0) * pixels_per_unit))
    height = max(1, round((y1 - y0) * pixels_per_unit))
    fig = plt.figure(figsize=(width / 100, height / 100), dpi=100)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    properties = LayoutProperties.from_layout(layout)
    properties.set_colors("#ffffff")
    context = RenderContext(doc)
    for name in hidden:
        if name.lower() in context.layers:
            context.layers[name.lower()].is_visible = False
    Frontend(context, MatplotlibBackend(ax, adjust_figure=False)).draw_layout(
        layout, finalize=False, filter_func=filter_func, layout_properties=properties)
    ax.set_xlim(x0, x1)
    ax.set_ylim(y0, y1)
    fig.savefig(png, dpi=100, facecolor="#ffffff")
    plt.close(fig)


def viewport_window(viewport):
    """The part of model space a viewport shows: its view centre from its target, as high as
    its view and as wide as its shape makes that."""
    dxf = viewport.dxf
    centre_x = dxf.view_center_point[0] + dxf.view_target_point[0]
    centre_y = dxf.view_center_point[1] + dxf.view_target_point[1]
    height = dxf.view_height
    width = height * dxf.width / dxf.height
    return (centre_x - width / 2, centre_y - height / 2, centre_x + width / 2,
            centre_y + height / 2)


def draw_paper_reference(doc, layout, png):
    """A paper layout as it plots, which ezdxf's add-on alone does not draw: its own entities,
    and in each viewport's rectangle the part of model space that viewport's window shows,
    without the layers frozen in it (its twist is not applied)."""
    import numpy
    from ezdxf import bbox
    from PIL import Image

    viewports = [e for e in layout if e.dxftype() == "VIEWPORT" and e.dxf.get("id", 0) != 1
                 and e.dxf.get("status", 1) != 0 and e.dxf.get("height", 0) > 0
                 and e.dxf.get("view_height", 0) > 0]
    extents = bbox.extents(e for e in layout if e.dxftype() != "VIEWPORT")
    corners = []
    if extents.has_data:
        corners += [(extents.extmin.x, extents.extmin.y), (extents.extmax.x, extents.extmax.y)]
    for viewport in viewports:
        cx, cy = viewport.dxf.center[0], viewport.dxf.center[1]
        corners += [(cx - viewport.dxf.width / 2, cy - viewport.dxf.height / 2),
                    (cx + viewport.dxf.width / 2, cy + viewport.dxf.height / 2)]
    if not corners:
        Image.new("L", (10, 10), 255).save(png)
        return
    x0, y0 = min(c[0] for c in corners), min(c[1] for c in corners)
    x1, y1 = max(c[0] for c in corners), max(c[1] for c in corners)
    scale = 1200 / max(x1 - x0, y1 - y0, 1e-9)
    render_region(doc, layout, png, (x0, y0, x1, y1), scale,
                  filter_func=lambda e: e.dxftype() != "VIEWPORT")
    canvas = Image.open(png).convert("L")
    for index, viewport in enumerate(viewports):
        cx, cy = viewport.dxf.center[0], viewport.dxf.center[1]
        left = cx - viewport.dxf.width / 2
        top = cy + viewport.dxf.height / 2
        shown = png + ".viewport-%d.png" % index
        render_region(doc, doc.modelspace(), shown, viewport_window(viewport),
                      scale * viewport.dxf.height / viewport.dxf.view_height,
                      hidden=viewport.frozen_layers)
        piece = Image.open(shown).convert("L")
        at = (round((left - x0) * scale), round((y1 - top) * scale))
        # Model space shows through the viewport's rectangle, over what paper space drew there.
        under = canvas.crop((at[0], at[1], at[0] + piece.width, at[1] + piece.height))
        canvas.paste(Image.fromarray(numpy.minimum(numpy.asarray(under), numpy.asarray(piece))),
                     at)
        os.remove(shown)
    canvas.save(png)


def reference_blind_spot(doc, layout):
    """What the reference cannot draw on this sheet, or None: it draws no IMAGE."""
    spaces = [layout]
    if layout.name != "Model":
        spaces.append(doc.modelspace())
    for space in spaces:
        if any(e.dxftype() == "IMAGE" for e in space):
            return "reference draws no IMAGE"
    return None


def chosen_layout(doc):
    """The layout Quillset prints first: the first paper-space layout, in tab order, that holds
    more than its own viewport; model space where there is none."""
    for candidate in doc.layouts.names_in_taborder():
        if candidate == "Model":
            continue
        paper = doc.layouts.get(candidate)
        if sum(1 for e in paper if not (e.dxftype() == "VIEWPORT" and e.dxf.get("id", 0) == 1)):
            return paper
    return doc.modelspace()


def draw_reference(path, png):
    """Draws the layout Quillset prints first, black on white, into png; a paper layout is
    composed with each viewport's own window. Writes png + ".blind" naming what the reference
    cannot draw there, when it cannot."""
    from ezdxf import recover

    doc, _ = recover.readfile(path)
    layout = chosen_layout(doc)
    blind = reference_blind_spot(doc, layout)
    if blind:
        with open(png + ".blind", "w") as note:
            note.write(blind)
    if layout.name != "Model":
        draw_paper_reference(doc, layout, png)
        return
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig = plt.figure()
    ax = fig.add_axes([0, 0, 1, 1])
    context = RenderContext(doc)
    properties = LayoutProperties.from_layout(layout)
    properties.set_colors("#ffffff")
    Frontend(context, MatplotlibBackend(ax)).draw_layout(layout, finalize=True,
                                                         layout_properties=properties)
    fig.savefig(png, dpi=100, facecolor="#ffffff")
    plt.close(fig)


def ink_mask(png, threshold):
    """The picture's ink, cut to its extent and scaled to SIDE on its longer side."""
    import numpy
    from PIL import Image
    grey = numpy.asarray(Image.open(png).convert("L"))
    ink = grey < threshold
    rows = numpy.flatnonzero(ink.any(axis=1))
    columns = numpy.flatnonzero(ink.any(axis=0))
    if rows.size == 0:
        return None
    cut = ink[rows[0]:rows[-1] + 1, columns[0]:columns[-1] + 1]
    height, width = cut.shape
    scale = SIDE / max(height, width)
    size = (max(1, round(width * scale)), max(1, round(height * scale)))
    picture = Image.fromarray((cut * 255).astype("uint8")).resize(size, Image.BILINEAR)
    return numpy.asarray(picture) > 0


def grown(mask):
    import numpy
    out = mask.copy()
    for dy in range(-NEAR_PIXELS, NEAR_PIXELS + 1):
        for dx in range(-NEAR_PIXELS, NEAR_PIXELS + 1):
            out |= numpy.roll(numpy.roll(mask, dy, axis=0), dx, axis=1)
    return out


def agreement(ours, theirs):
    """The smaller of the two shares of ink near the other picture's; 0 when the shapes differ."""
    import numpy
    if ours is None or theirs is None:
        return 0.0
    if abs(ours.shape[0] / ours.shape[1] - theirs.shape[0] / theirs.shape[1]) > 0.1 * max(
            ours.shape[0] / ours.shape[1], theirs.shape[0] / theirs.shape[1]):
        return 0.0
    height = max(ours.shape[0], theirs.shape[0])
    width = max(ours.shape[1], theirs.shape[1])
    a = numpy.zeros((height, width), bool)
    b = numpy.zeros((height, width), bool)
    a[:ours.shape[0], :ours.shape[1]] = ours
    b[:theirs.shape[0], :theirs.shape[1]] = theirs
    recall = (b & grown(a)).sum() / max(1, b.sum())
    precision = (a & grown(b)).sum() / max(1, a.sum())
    return float(min(recall, precision))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="*")
    parser.add_argument("--quillset", default="quillset")
    parser.add_argument("--out", default=tempfile.mkdtemp(prefix="compare-dxf-"))
    parser.add_argument("--every", type=int, default=1, help="take every Nth file")
    parser.add_argument("--reference", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.reference:
        draw_reference(*args.reference)
        return 0

    files = dxf_files(args.folders)[::args.every]
    os.makedirs(args.out, exist_ok=True)
    report = os.path.join(args.out, "report.jsonl")
    pdfs = os.path.join(args.out, "pdf")
    subprocess.run([args.quillset, "--print", "-q", "--printer", "all=PDF", "--scale",
                    "all=fit", "--pdf-dir", pdfs, "--report", report, "--"] + files,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=3600)
    printed = {}
    with open(report) as lines:
        for line in lines:
            entry = json.loads(line)
            if entry.get("path"):
                printed[entry["path"]] = entry

    drawn = matched = blank_unsaid = blind = 0
    rows = []
    for index, path in enumerate(files):
        reference = os.path.join(args.out, "ref-%04d.png" % index)
        try:
            subprocess.run([sys.executable, __file__, "--reference", path, reference],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120,
                           check=True)
            theirs = ink_mask(reference, INK)
        except (subprocess.SubprocessError, OSError):
            theirs = None
        if os.path.exists(reference + ".blind"):
            with open(reference + ".blind") as note:
                rows.append((path, note.read(), None))
            blind += 1
            continue
        if theirs is None:
            rows.append((path, "reference draws nothing", None))
            continue
        drawn += 1
        entry = printed.get(path, {})
        ours = None
        if entry.get("files"):
            stem = os.path.join(args.out, "ours-%04d" % index)
            subprocess.run(["pdftoppm", "-scale-to", "1200", "-gray", "-singlefile", "-f", "1", "-l", "1",
                            entry["files"][0], stem], check=False)
            if os.path.exists(stem + ".pgm"):
                ours = ink_mask(stem + ".pgm", HAIRLINE_INK)
        # A sheet may stand turned on its page; the better of the turns counts.
        import numpy
        score = max(agreement(turned, theirs) for turned in (
            [ours] if ours is None else [ours, numpy.rot90(ours), numpy.rot90(ours, 3)]))
        if ours is None and entry.get("outcome") == "printed" and not entry.get("warnings"):
            blank_unsaid += 1
        matched += score >= MATCH
        rows.append((path, entry.get("outcome", "not printed"), score))

    for path, outcome, score in rows:
        print("%-6s %-22s %s" % ("-" if score is None else "%.2f" % score, outcome, path))
    print("\n%d files, %d drawn by the reference, %d matched (%.0f%%), %d blank without a warning,"
          " %d left out where the reference is blind"
          % (len(files), drawn, matched, 100.0 * matched / max(1, drawn), blank_unsaid, blind))
    return 0


if __name__ == "__main__":
    sys.exit(main())
