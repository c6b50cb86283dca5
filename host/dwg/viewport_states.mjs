// SPDX-License-Identifier: GPL-3.0-or-later
// Gives the viewports of every layout the state the drawing records. The package writes the
// viewports of a layout that was not active when the drawing was saved with status 0 (off),
// so such a layout prints blank; whether a viewport is off is its flag 131072 (group 90). A
// viewport that is not flagged off gets its place among its layout's viewports in file order
// as its status and ID (groups 68 and 69, from 1: the layout's own paper viewport first), as
// the CAD program writes them.

const kViewportOff = 131072;

// dxf: the DXF bytes. Returns them mended.
export function mendViewportStates(dxf) {
    const lines = dxf.toString('latin1').split('\n');
    const countByOwner = new Map();
    let viewport = null;
    const settle = () => {
        if (viewport === null || viewport.statusLine < 0) {
            return;
        }
        const place = (countByOwner.get(viewport.owner) ?? 0) + 1;
        countByOwner.set(viewport.owner, place);
        if (viewport.status !== 0 || (viewport.flags & kViewportOff) !== 0) {
            return;
        }
        const put = (line) => {
            const end = lines[line].endsWith('\r') ? '\r' : '';
            lines[line] = `${place}`.padStart(6) + end;
        };
        put(viewport.statusLine);
        if (viewport.idLine >= 0 && viewport.id === 0) {
            put(viewport.idLine);
        }
    };
    for (let i = 0; i + 1 < lines.length; i += 2) {
        const code = lines[i].trim();
        const value = lines[i + 1].trim();
        if (code === '0') {
            settle();
            viewport = value === 'VIEWPORT'
                ? { owner: '', status: 0, statusLine: -1, id: 0, idLine: -1, flags: 0 }
                : null;
        } else if (viewport === null) {
            continue;
        } else if (code === '330' && viewport.owner === '') {
            viewport.owner = value;
        } else if (code === '68') {
            viewport.status = parseInt(value, 10);
            viewport.statusLine = i + 1;
        } else if (code === '69') {
            viewport.id = parseInt(value, 10);
            viewport.idLine = i + 1;
        } else if (code === '90') {
            viewport.flags = parseInt(value, 10);
        }
    }
    settle();
    return Buffer.from(lines.join('\n'), 'latin1');
}
