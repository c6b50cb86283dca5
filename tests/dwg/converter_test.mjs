// SPDX-License-Identifier: Apache-2.0
// The DWG converter as the host runs it: DXF out with the layer states the drawing records,
// and a refusal with a reason and exit status 1 for what is no DWG or a damaged one.
// Usage: node --test converter_test.mjs   (CONVERTER and DWG_SAMPLES in the environment)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const converter = process.env.CONVERTER;
const samples = process.env.DWG_SAMPLES;

function convert(args, input) {
    return spawnSync(process.execPath, ['--liftoff-only', converter, ...args],
                     { input, maxBuffer: 1 << 30, timeout: 60000 });
}

// LAYER table entries of a DXF as [name, colour] pairs.
function layerColours(dxf) {
    const lines = dxf.toString('latin1').split(/\r?\n/);
    const layers = [];
    let inLayer = false;
    for (let i = 0; i + 1 < lines.length; i += 2) {
        const code = lines[i].trim();
        const value = lines[i + 1];
        if (code === '0') {
            inLayer = value.trim() === 'LAYER';
            if (inLayer) {
                layers.push([null, null]);
            }
        } else if (inLayer && code === '2') {
            layers.at(-1)[0] = value;
        } else if (inLayer && code === '62') {
            layers.at(-1)[1] = parseInt(value, 10);
        }
    }
    return layers;
}

test('a drawing converts with only the layers it switched off marked off', () => {
    const done = convert([join(samples, 'sample_AC1018.dwg')]);
    assert.equal(done.status, 0, done.stderr.toString());
    const layers = new Map(layerColours(done.stdout));
    assert.ok(layers.size > 10);
    assert.equal(layers.get('Layer_Off'), -7);
    assert.equal(layers.get('Layer_Freeze'), 7);
    assert.equal(layers.get('Layer_color_80'), 80);
    for (const [name, colour] of layers) {
        assert.ok(name === 'Layer_Off' || colour > 0, `${name} is marked off`);
    }
    assert.equal(done.stderr.length, 0, 'the reader\'s own chatter stays off standard error');
});

// VIEWPORT entities of a DXF by handle: {on: status above 0, id}.
function viewports(dxf) {
    const lines = dxf.toString('latin1').split(/\r?\n/);
    const found = new Map();
    let current = null;
    for (let i = 0; i + 1 < lines.length; i += 2) {
        const code = lines[i].trim();
        const value = lines[i + 1].trim();
        if (code === '0') {
            current = value === 'VIEWPORT' ? {} : null;
        } else if (current !== null && code === '5') {
            found.set(value, current);
        } else if (current !== null && code === '68') {
            current.on = parseInt(value, 10) > 0;
        } else if (current !== null && code === '69') {
            current.id = parseInt(value, 10);
        }
    }
    return found;
}

test('every layout\'s viewports are on as in the CAD program\'s own DXF of the drawing', () => {
    const done = convert([join(samples, 'sample_AC1027.dwg')]);
    assert.equal(done.status, 0, done.stderr.toString());
    const ours = viewports(done.stdout);
    const theirs = viewports(readFileSync(
        new URL('../corpus/dxf/acadsharp/sample_AC1027_ascii.dxf', import.meta.url)));
    assert.equal(ours.size, 6);
    assert.deepEqual(ours, theirs);
});

// How many entities of each kind a DXF's ENTITIES section holds.
function entityKinds(dxf) {
    const lines = dxf.toString('latin1').split(/\r?\n/);
    const kinds = {};
    let section = '';
    for (let i = 0; i + 1 < lines.length; i += 2) {
        const code = lines[i].trim();
        const value = lines[i + 1].trim();
        if (code === '2' && lines[i - 1]?.trim() === 'SECTION') {
            section = value;
        } else if (code === '0' && value === 'ENDSEC') {
            section = '';
        } else if (code === '0' && section === 'ENTITIES') {
            kinds[value] = (kinds[value] ?? 0) + 1;
        }
    }
    return kinds;
}

test('a drawing holds the entities the CAD program\'s own DXF of it holds, kind by kind', () => {
    for (const name of ['sample_AC1027', 'dynamic-blocks_BLOCKFLIPPARAMETER']) {
        const done = convert([join(samples, `${name}.dwg`)]);
        assert.equal(done.status, 0, done.stderr.toString());
        const cadProgram = readFileSync(new URL(
            `../corpus/dxf/acadsharp/${name}${name.startsWith('sample') ? '_ascii' : ''}.dxf`,
            import.meta.url));
        assert.deepEqual(entityKinds(done.stdout), entityKinds(cadProgram), name);
    }
});

test('entities the DXF cannot hold are kept as their kind, for the host to say they are lost', () => {
    const done = convert([join(samples, 'aec_objects_AecObjects.dwg')]);
    assert.equal(done.status, 0, done.stderr.toString());
    assert.deepEqual(entityKinds(done.stdout),
                     { VIEWPORT: 3, AEC_WALL: 1, AEC_WINDOW: 2, AEC_DOOR: 1 });
});

test('a drawing on standard input converts as by path', () => {
    const path = join(samples, 'sample_AC1014.dwg');
    const byPath = convert([path]);
    const byInput = convert(['-'], readFileSync(path));
    assert.equal(byInput.status, 0, byInput.stderr.toString());
    assert.ok(byInput.stdout.equals(byPath.stdout));
});

test('what cannot be read is refused with a reason', () => {
    const dwg = readFileSync(join(samples, 'sample_AC1027.dwg'));
    const flipped = Buffer.from(dwg);
    for (let i = 0x200; i < flipped.length; i += 97) {
        flipped[i] ^= 0x5a;
    }
    const cases = [
        ['not a drawing', Buffer.from('0\nSECTION\n'), /not a DWG drawing/],
        ['truncated', dwg.subarray(0, 20000), /cannot be read/],
        ['bit-flipped', flipped, /cannot be read/],
    ];
    for (const [name, input, reason] of cases) {
        const done = convert(['-'], input);
        assert.equal(done.status, 1, name);
        assert.match(done.stderr.toString(), reason, name);
        assert.equal(done.stdout.length, 0, name);
    }
    const missing = convert(['/nonexistent/drawing.dwg']);
    assert.equal(missing.status, 1);
    assert.match(missing.stderr.toString(), /cannot read \/nonexistent\/drawing.dwg: ENOENT/);
    assert.equal(convert(['--bogus']).status, 2);
});
