// The page's server: each file with the type the browser needs, nothing outside the folder
// however the address is written, nothing but GET and HEAD.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { serve } from "../../../tools/web/serve.mjs";

let top, server, port;

before(async () => {
  // The page's folder inside a folder holding a file that must never be served.
  top = mkdtempSync(path.join(os.tmpdir(), "dalewick-serve-"));
  const page = path.join(top, "page");
  mkdirSync(path.join(page, "sub"), { recursive: true });
  writeFileSync(path.join(top, "secret.txt"), "secret");
  writeFileSync(path.join(page, "index.html"), "<!doctype html>");
  writeFileSync(path.join(page, "dalewick.wasm"), Buffer.from([0, 0x61, 0x73, 0x6d]));
  writeFileSync(path.join(page, "dalewick.js"), "1;");
  writeFileSync(path.join(page, "dalewick.data"), "data");
  writeFileSync(path.join(page, "sub", "index.html"), "sub");
  ({ server } = await serve(page));
  port = server.address().port;
});

after(() => {
  server.close();
  rmSync(top, { recursive: true, force: true });
});

// The raw path is sent as written: no client tidies the dots away first.
function get(rawPath, method = "GET") {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, path: rawPath, method }, (res) => {
      let body = "";
      res.on("data", (c) => (body += c));
      res.on("end", () => resolve({ status: res.statusCode, type: res.headers["content-type"], body }));
    });
    req.on("error", reject);
    req.end();
  });
}

test("serves the page's files with their content types", async () => {
  // prettier-ignore
  const cases = [
    ["/",              "text/html; charset=utf-8",       "<!doctype html>"],
    ["/index.html",    "text/html; charset=utf-8",       "<!doctype html>"],
    ["/dalewick.wasm", "application/wasm",               "\0asm"],
    ["/dalewick.js",   "text/javascript; charset=utf-8", "1;"],
    ["/dalewick.data", "application/octet-stream",       "data"],
    ["/sub/",          "text/html; charset=utf-8",       "sub"],
  ];
  for (const [at, type, body] of cases) {
    const r = await get(at);
    assert.equal(r.status, 200, at);
    assert.equal(r.type, type, at);
    assert.equal(r.body, body, at);
  }
});

test("nothing outside the folder, however the address is written", async () => {
  for (const at of ["/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/sub/../../secret.txt",
    "/%2e%2e%5csecret.txt", "/%00", "/%zz", "/missing.js", "/sub"]) {
    const r = await get(at);
    assert.ok(r.status === 404 || r.status === 400, `${at} gave ${r.status}`);
    assert.ok(!r.body.includes("secret"), at);
  }
});

test("only GET and HEAD", async () => {
  const head = await get("/dalewick.wasm", "HEAD");
  assert.equal(head.status, 200);
  assert.equal(head.type, "application/wasm");
  assert.equal(head.body, "");
  for (const method of ["POST", "PUT", "DELETE"]) assert.equal((await get("/index.html", method)).status, 405);
});
