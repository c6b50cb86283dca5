// SPDX-License-Identifier: GPL-3.0-or-later
// One DWG to DXF with the package's reader, mended: the layer states and viewports the drawing
// records, and what the DXF cannot hold kept as its kind.
import { fileURLToPath } from 'node:url';
import { dxfBytes, dxfLines } from './dxf_lines.mjs';
import { mendLayerStates } from './layer_states.mjs';
import { lostKinds, recordLostKinds } from './lost_kinds.mjs';
import { mendViewportStates } from './viewport_states.mjs';

// The DWG object type of a proxy entity.
const kProxyEntityType = 0x1f2;

// Why a drawing was not converted, in words for people.
export class Refusal extends Error {}

// Every DWG starts with its version mark: "AC10" and two digits from R13 on, "AC1.40",
// "AC2.10" and the like before; the host tells a DWG by the same mark.
export function isDwg(bytes) {
    return /^AC(10[0-9]{2}|[12]\.[0-9]{2})/.test(bytes.subarray(0, 6).toString('latin1'));
}

// The package, loaded once. Its WebAssembly is compiled once too: a reader made after the
// first costs some 50 ms instead of some 200.
export async function loadReaders() {
    // The module reports what it passes over on the console; only our words are ours to say.
    for (const method of ['log', 'warn', 'info', 'debug', 'error']) {
        console[method] = () => {};
    }
    let module;
    try {
        module = await import('@mlightcad/libredwg-web');
    } catch {
        throw new Refusal('the DWG reader, the npm package @mlightcad/libredwg-web, is not installed');
    }
    const wasmDir = fileURLToPath(
        new URL('./node_modules/@mlightcad/libredwg-web/wasm/', import.meta.url));
    return { module, wasmDir };
}

// A reader for one drawing. Never one for two: a reader that has read a drawing writes pieces
// of it into the texts of the next, and one that has built a drawing's database fails on the
// next drawing altogether.
export async function freshReader(readers) {
    try {
        return {
            libredwg: await readers.module.LibreDwg.create(readers.wasmDir),
            fileType: readers.module.Dwg_File_Type,
            objectType: readers.module.Dwg_Object_Type,
        };
    } catch (error) {
        throw new Refusal(`the DWG reader cannot start: ${error.message}`);
    }
}

// Each layer's name and whether it is off, as the drawing records them, read from its objects:
// the package's whole database of the drawing costs more.
function layerStates(libredwg, data, objectType) {
    const layers = [];
    const count = libredwg.dwg_get_num_objects(data);
    for (let i = 0; i < count; ++i) {
        const object = libredwg.dwg_get_object(data, i);
        if (object && libredwg.dwg_object_get_fixedtype(object) === objectType.DWG_TYPE_LAYER) {
            const layer = libredwg.dwg_object_to_object_tio(object);
            if (layer) {
                layers.push({
                    name: libredwg.dwg_dynapi_entity_data(layer, 'name'),
                    off: Boolean(libredwg.dwg_dynapi_entity_data(layer, 'off')),
                });
            }
        }
    }
    return layers;
}

// The DXF of a DWG's bytes, as a Buffer; a Refusal where it cannot be read.
export function dwgToDxf(reader, input) {
    if (!isDwg(input)) {
        throw new Refusal('not a DWG drawing (no AC10xx version mark)');
    }
    const { libredwg, fileType } = reader;
    const content = input.buffer.slice(input.byteOffset, input.byteOffset + input.byteLength);
    let dxf;
    let layers;
    const classes = [];
    let proxies = 0;
    try {
        dxf = libredwg.dwg_write_dxf(content);
        // Layer states as the drawing records them: this build writes every layer as off.
        const data = libredwg.dwg_read_data(content, fileType.DWG);
        if (data !== undefined) {
            layers = layerStates(libredwg, data, reader.objectType);
            // What the DXF writer will pass over: entities of the drawing's own classes, proxies.
            for (let i = 0; i < libredwg.dwg_get_num_classes(data); ++i) {
                classes.push(libredwg.dwg_get_class(data, i));
            }
            proxies = libredwg.dwg_getall_entity_by_type(data, kProxyEntityType).length;
            libredwg.dwg_free(data);
        }
    } catch (error) {
        throw new Refusal(`the DWG cannot be read: ${error.message ?? error}`);
    }
    if (!dxf || dxf.length === 0) {
        throw new Refusal('the DWG cannot be read: it is damaged or of a kind the reader does not know');
    }
    // The mends change values in place on the lines, read and written once.
    const lines = dxfLines(Buffer.from(dxf.buffer, dxf.byteOffset, dxf.length));
    if (layers) {
        mendLayerStates(lines, layers);
    }
    mendViewportStates(lines);
    recordLostKinds(lines, lostKinds(classes, proxies, lines));
    return dxfBytes(lines);
}
