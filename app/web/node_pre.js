// Node 20 has fetch(), which emscripten's loader then tries on a file path and fails: hand it
// the module's bytes from the file beside this script instead.
Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'dalewick_driver.wasm'));
