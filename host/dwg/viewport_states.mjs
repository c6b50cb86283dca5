// SPDX-License-Identifier: GPL-3.0-or-later
// Gives the viewports of every layout the state the drawing records. The package writes the
// viewports of a layout that was not active when the drawing was saved with status 0 (off),
// so such a layout prints blank; whether a viewport is off is its flag 131072 (group 90). A
// viewport that is not flagged off gets its place among its layout's viewports in file order
// as its status and ID (groups 68 and 69, from 1: the layout's own paper viewport first), as
// the CAD program writes them.

import { groups, setNumber } from './dxf_lines.mjs';

const kViewportOff = 131072;

// lines: the DXF's lines (dxf_lines.mjs), mended in place.
export function mendViewportStates(lines) {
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
        setNumber(lines, viewport.statusLine, place);
        if (viewport.idLine >= 0 && viewport.id === 0) {
            setNumber(lines, viewport.idLine, place);
        }
    };
    for (const [code, value, index] of groups(lines)) {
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
            viewport.statusLine = index;
        } else if (code === '69') {
            viewport.id = parseInt(value, 10);
            viewport.idLine = index;
        } else if (code === '90') {
            viewport.flags = parseInt(value, 10);
        }
    }
    settle();
}
