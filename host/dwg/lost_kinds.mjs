// SPDX-License-Identifier: GPL-3.0-or-later
// Says what the conversion loses. The package's DXF writer passes over entities it cannot
// write: proxy entities and entities of an application's own classes (walls, doors and the
// like). Each one the drawing holds beyond what the DXF does is written into model space as
// an entity of its kind with no geometry, so that the host's reader counts it among what it
// leaves out, as it does for any DXF.

import { groups } from './dxf_lines.mjs';

// The class number of entity classes and the object type of proxy entities, in the DWG.
const kEntityClass = 0x1f2;
const kProxyEntity = 'ACAD_PROXY_ENTITY';

// What the DXF holds of each kind, in any section: a class that the package calls one of
// entities but writes among the objects is not lost.
function writtenKinds(lines) {
    const kinds = new Map();
    for (const [code, value] of groups(lines)) {
        if (code === '0') {
            kinds.set(value, (kinds.get(value) ?? 0) + 1);
        }
    }
    return kinds;
}

// classes: the DWG's classes ({dxfname, item_class_id, num_instances}); proxies: how many
// proxy entities it holds. The kinds the DXF holds fewer of, and how many fewer.
export function lostKinds(classes, proxies, lines) {
    const held = new Map();
    for (const each of classes) {
        if (each.item_class_id === kEntityClass && each.num_instances > 0 && each.dxfname) {
            held.set(each.dxfname, (held.get(each.dxfname) ?? 0) + each.num_instances);
        }
    }
    if (proxies > 0) {
        held.set(kProxyEntity, (held.get(kProxyEntity) ?? 0) + proxies);
    }
    const written = writtenKinds(lines);
    const lost = new Map();
    for (const [kind, count] of held) {
        const missing = count - (written.get(kind) ?? 0);
        if (missing > 0 && /^[A-Za-z0-9_$-]+$/.test(kind)) {
            lost.set(kind, missing);
        }
    }
    return lost;
}

// Writes each lost entity at the end of the ENTITIES section, on layer 0, with no geometry.
export function recordLostKinds(lines, lost) {
    if (lost.size === 0) {
        return;
    }
    let inEntities = false;
    let expectName = false;
    for (const [code, value, index] of groups(lines)) {
        if (expectName) {
            expectName = false;
            inEntities = code === '2' && value === 'ENTITIES';
        } else if (code === '0' && value === 'SECTION') {
            expectName = true;
        } else if (inEntities && code === '0' && value === 'ENDSEC') {
            const end = lines[index].endsWith('\r') ? '\r' : '';
            const added = [];
            for (const [kind, count] of lost) {
                for (let i = 0; i < count; ++i) {
                    added.push('  0' + end, kind + end, '  8' + end, '0' + end);
                }
            }
            lines.splice(index - 1, 0, ...added);
            return;
        }
    }
}
