#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Compares how Quillset prints DXF files with how an independent renderer draws them.

For every DXF file under the folders named, the first sheet Quillset prints (through
orvanta-host, to PDF) is set beside the same layout drawn by ezdxf's drawing add-on with
matplotlib. Both pictures are cut to their ink, brought to one size, and compared: a file
matches when at least MATCH of each picture's ink lies within a few pixels of the other's, and
their shapes agree. Files that ezdxf draws nothing of are left out of the figures; a page of
ours that is blank without a warning is counted on its own.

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


def draw_reference(path, png):
    """Draws the layout Quillset prints first with ezdxf, black on white, into png."""
    import ezdxf
    from ezdxf import recover
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    doc, _ = recover.readfile(path)
    layout = doc.modelspace()
    # Quillset prints the paper-space layouts that hold more than their own viewport, in tab
    # order, and model space only where there are none.
    for candidate in doc.layouts.names_in_taborder():
        if candidate == "Model":
            continue
        paper = doc.layouts.get(candidate)
        if sum(1 for e in paper if not (e.dxftype() == "VIEWPORT" and e.dxf.get("id", 0) == 1)):
            layout = paper
            break
    from ezdxf.addons.drawing.properties import LayoutProperties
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

    drawn = matched = blank_unsaid = 0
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
    print("\n%d files, %d drawn by the reference, %d matched (%.0f%%), %d blank without a warning"
          % (len(files), drawn, matched, 100.0 * matched / max(1, drawn), blank_unsaid))
    return 0


if __name__ == "__main__":
    sys.exit(main())
