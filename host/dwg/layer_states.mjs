// SPDX-License-Identifier: GPL-3.0-or-later
// Sets each layer's on/off state in a DXF's LAYER table (the sign of its colour, group 62) to
// the state the drawing records. Works on the bytes as Latin-1, so text in any code page passes
// through unchanged; layer names are matched as UTF-8 where they decode so, else as Latin-1,
// and a layer whose name matches none takes the state of the layer at its place in the table.

function decodedName(latin1) {
    const bytes = Buffer.from(latin1, 'latin1');
    const utf8 = bytes.toString('utf8');
    return Buffer.from(utf8, 'utf8').equals(bytes) ? utf8 : latin1;
}

// layers: [{name, off}] in the drawing's table order. Returns the mended DXF bytes.
export function mendLayerStates(dxf, layers) {
    const offByName = new Map(layers.map((layer) => [layer.name, layer.off]));
    const lines = dxf.toString('latin1').split('\n');
    let section = '';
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
        const text = lines[colourLine];
        const end = text.endsWith('\r') ? '\r' : '';
        const value = Math.abs(parseInt(text, 10));
        if (Number.isFinite(value) && value !== 0) {
            lines[colourLine] = `${off ? -value : value}`.padStart(6) + end;
        }
    };
    for (let i = 0; i + 1 < lines.length; i += 2) {
        const code = lines[i].trim();
        const value = lines[i + 1].replace(/\r$/, '');
        if (code === '0') {
            settle();
            inLayer = section === 'TABLES' && value.trim() === 'LAYER';
            if (inLayer) {
                ++ordinal;
                name = null;
                colourLine = -1;
            }
            if (value.trim() === 'ENDSEC') {
                section = '';
            }
        } else if (code === '2' && i >= 2 && lines[i - 2].trim() === '0' &&
                   lines[i - 1].trim() === 'SECTION') {
            section = value.trim();
        } else if (inLayer && code === '2') {
            name = value;
        } else if (inLayer && code === '62') {
            colourLine = i + 1;
        }
    }
    settle();
    return Buffer.from(lines.join('\n'), 'latin1');
}
