// What the browser itself manages on this machine, to set the page's frame times against: a
// page that only clears a WebGL 2 canvas on every animation frame, in the same headless
// Chromium, viewport and pixel density as the browser test. Prints the canvas' size and the
// time between frames (mean, p99, max) over six seconds. --buffer-ratio R sizes the canvas'
// drawing buffer at R pixels per CSS pixel instead of the device's ratio, to show what the
// buffer's size costs apart from the pixel density.
//
//   node measure_baseline.mjs [--density N] [--buffer-ratio R] [--chromium PATH]
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { findChromium } from "./browser_test.mjs";

const args = { density: 3 };
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  if (process.argv[i] === "--density") args.density = Number(process.argv[i + 1]);
  else if (process.argv[i] === "--buffer-ratio") args.ratio = Number(process.argv[i + 1]);
  else if (process.argv[i] === "--chromium") args.chromium = process.argv[i + 1];
}
const profile = mkdtempSync(path.join(os.tmpdir(), "dalewick-chromium-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: findChromium(args.chromium),
  args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  viewport: { width: 720, height: 480 },
  deviceScaleFactor: args.density,
  hasTouch: true,
  isMobile: true,
});
try {
  const page = await context.newPage();
  await page.setContent(`<meta name="viewport" content="width=device-width, initial-scale=1">
    <canvas style="position:fixed;inset:0;width:100%;height:100%"></canvas>`);
  const r = await page.evaluate((ratio) => new Promise((resolve) => {
    const canvas = document.querySelector("canvas");
    canvas.width = Math.round(canvas.clientWidth * (ratio || devicePixelRatio));
    canvas.height = Math.round(canvas.clientHeight * (ratio || devicePixelRatio));
    const gl = canvas.getContext("webgl2", { alpha: false, antialias: false });
    const gaps = [];
    let last = -1;
    const end = performance.now() + 6000;
    const frame = (now) => {
      if (last >= 0) gaps.push(now - last);
      last = now;
      gl.clearColor((gaps.length % 60) / 60, 0.5, 0.5, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      if (now < end) return requestAnimationFrame(frame);
      gaps.sort((a, b) => a - b);
      resolve({ size: `${canvas.width}x${canvas.height}`, frames: gaps.length,
        mean: gaps.reduce((a, b) => a + b, 0) / gaps.length,
        p99: gaps[Math.ceil(gaps.length * 0.99) - 1], max: gaps[gaps.length - 1] });
    };
    requestAnimationFrame(frame);
  }), args.ratio);
  console.log(`clear-only page at ${r.size} pixels: between frames ms mean ${r.mean.toFixed(2)} ` +
    `p99 ${r.p99.toFixed(2)} max ${r.max.toFixed(2)} (${r.frames} frames)`);
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
