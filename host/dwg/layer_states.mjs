// SPDX-License-Identifier: GPL-3.0-or-later
// Sets each layer's on/off state in a DXF's LAYER table (the sign of its colour, group 62) to
// the state the drawing records. Layer names are matched as UTF-8 where they decode so, else as
// Latin-1, and a layer whose name matches none takes the state of the layer at its place in
// the table.
import { groups, setNumber } from './dxf_lines.mjs';

function decodedName(latin1) {
    const bytes = Buffer.from(latin1, 'latin1');
    const utf8 = bytes.toString('utf8');
    return Buffer.from(utf8, 'utf8').equals(bytes) ? utf8 : latin1;
}

// lines: the DXF's lines (dxf_lines.mjs), mended in place; layers: [{name, off}] in the
// drawing's table order.
export function mendLayerStates(lines, layers) {
    const offByName = new Map(layers.map((layer) => [layer.name, layer.off]));
    let section = '';
    let previous = '';
    let inLayer = false;
    let ordinal = -1;
    let name = null;
    let colourLine = -1;
    const settle = () => {
        if (!inLayer || colourLine < 0) {
            return;
        }
        const byName = name === null ? undefined : offByName.get(decodedName(name));
        const off = byName ?? layers[ordinal]?.off ?? false;
        const value = Math.abs(parseInt(lines[colourLine], 10));
        if (Number.isFinite(value) && value !== 0) {
            setNumber(lines, colourLine, off ? -value : value);
        }
    };
    for (const [code, value, index] of groups(lines)) {
        if (code === '0') {
            settle();
            inLayer = section === 'TABLES' && value === 'LAYER';
            if (inLayer) {
                ++ordinal;
                name = null;
                colourLine = -1;
            }
            if (value === 'ENDSEC') {
                section = '';
            }
        } else if (code === '2' && previous === 'SECTION') {
            section = value;
        } else if (inLayer && code === '2') {
            // The name as written, blanks and all.
            name = lines[index].replace(/\r$/, '');
        } else if (inLayer && code === '62') {
            colourLine = index;
        }
        previous = code === '0' ? value : '';
    }
    settle();
}
