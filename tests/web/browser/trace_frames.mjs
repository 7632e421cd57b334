// Where a late frame's time goes: a Chromium trace of one screen of the page (or of a page that
// only clears its canvas) in the browser test's headless Chromium, viewport and pixel density.
// Each animation frame's distance from the one before is taken from the page's own
// requestAnimationFrame times; for the frames late by a refresh or more and for the rest, the
// trace's busy time per thread between the two frames is summed (the page's main thread, the
// compositor, the GPU thread that rasterises GL in software, ...), with the longest events.
//
//   node trace_frames.mjs --page DIR --scene NAME [--density N] [--seconds S] [--out FILE]
//   node trace_frames.mjs --clear [--buffer-ratio R] [--preserve] [--density N] ...
//
// --out keeps the whole trace (chrome://tracing or Perfetto opens it).
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { serve } from "../../../tools/web/serve.mjs";
import { findChromium } from "./browser_test.mjs";

const args = { density: 3, seconds: 4 };
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a === "--clear") args.clear = true;
  else if (a === "--preserve") args.preserve = true;
  else if (["--page", "--scene", "--out", "--chromium"].includes(a)) args[a.slice(2)] = process.argv[++i];
  else if (a === "--density") args.density = Number(process.argv[++i]);
  else if (a === "--seconds") args.seconds = Number(process.argv[++i]);
  else if (a === "--buffer-ratio") args.ratio = Number(process.argv[++i]);
  else throw new Error(`unknown argument ${a}`);
}
if (!args.clear && (!args.page || !args.scene)) throw new Error("--page DIR --scene NAME, or --clear");

const LATE_MS = 25;
const categories = ["devtools.timeline", "disabled-by-default-devtools.timeline",
  "disabled-by-default-devtools.timeline.frame", "toplevel", "gpu", "viz", "cc", "benchmark",
  "blink", "renderer.scheduler", "v8", "disabled-by-default-gpu.service",
  "disabled-by-default-viz.gpu_composite_time"];

const browser = await chromium.launch({
  executablePath: findChromium(args.chromium),
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
const served = args.clear ? null : await serve(args.page);
const traceFile = args.out || path.join(mkdtempSync(path.join(os.tmpdir(), "dalewick-trace-")),
  "trace.json");
try {
  const context = await browser.newContext({ viewport: { width: 720, height: 480 },
    deviceScaleFactor: args.density, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  if (args.clear) {
    await page.setContent(`<meta name="viewport" content="width=device-width, initial-scale=1">
      <canvas style="position:fixed;inset:0;width:100%;height:100%"></canvas>`);
    await page.evaluate(([ratio, preserve]) => {
      const canvas = document.querySelector("canvas");
      canvas.width = Math.round(canvas.clientWidth * (ratio || devicePixelRatio));
      canvas.height = Math.round(canvas.clientHeight * (ratio || devicePixelRatio));
      const gl = canvas.getContext("webgl2", { alpha: false, antialias: false,
        preserveDrawingBuffer: preserve });
      let n = 0;
      const frame = () => {
        gl.clearColor((++n % 60) / 60, 0.5, 0.5, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }, [args.ratio, !!args.preserve]);
  } else {
    await page.goto(`${served.url}#scene=${args.scene}`);
    await page.waitForFunction(() => window.dalewick && (window.dalewick.state() || {}).frames > 0,
      null, { timeout: 20000 });
  }
  // Pictures go up and the buffer settles first.
  await new Promise((r) => setTimeout(r, 1500));
  await page.evaluate(() => {
    window.rafTimes = [];
    const note = (t) => {
      window.rafTimes.push(t);
      requestAnimationFrame(note);
    };
    requestAnimationFrame(note);
  });
  await browser.startTracing(page, { categories, path: traceFile });
  const from = await page.evaluate(() => performance.now());
  await new Promise((r) => setTimeout(r, args.seconds * 1000));
  const to = await page.evaluate(() => performance.now());
  const raf = (await page.evaluate(() => window.rafTimes)).filter((t) => t >= from && t <= to);
  const size = await page.evaluate(() => {
    const c = document.querySelector("canvas");
    return `${c.width}x${c.height}`;
  });
  await browser.stopTracing();
  report(JSON.parse(readFileSync(traceFile, "utf8")), raf, size);
} finally {
  await browser.close();
  if (served) served.server.close();
  if (!args.out) rmSync(path.dirname(traceFile), { recursive: true, force: true });
}

// The trace's clock is the same monotonic clock as the page's performance.now, offset by the
// page's time origin: the offset is found from the trace's own animation-frame events.
function report(trace, raf, size) {
  const events = trace.traceEvents || trace;
  const names = new Map();
  for (const e of events) {
    if (e.ph === "M" && e.name === "thread_name") names.set(`${e.pid}:${e.tid}`, e.args.name);
  }
  const threadOf = (e) => names.get(`${e.pid}:${e.tid}`) || `${e.pid}:${e.tid}`;
  const fired = events.filter((e) => e.ph === "X" && /FireAnimationFrame|AnimationFrame$/.test(e.name))
    .map((e) => e.ts / 1000).sort((a, b) => a - b);
  // The offset that puts most of the page's frame times next to a fired frame in the trace.
  let offset = 0;
  if (fired.length && raf.length) {
    let best = -1;
    for (const f of fired.slice(0, 40)) {
      for (const r of raf.slice(0, 40)) {
        const o = f - r;
        let hits = 0;
        for (const t of raf) {
          const at = t + o;
          let lo = 0, hi = fired.length;
          while (lo < hi) {
            const mid = (lo + hi) >> 1;
            if (fired[mid] < at) lo = mid + 1; else hi = mid;
          }
          const near = Math.min(lo < fired.length ? Math.abs(fired[lo] - at) : 1e9,
            lo > 0 ? Math.abs(fired[lo - 1] - at) : 1e9);
          if (near < 1) ++hits;
        }
        if (hits > best) {
          best = hits;
          offset = o;
        }
      }
    }
  }
  // Complete events per thread, nested ones counted once (only their outermost).
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== "X" || !(e.dur > 0)) continue;
    const t = threadOf(e);
    if (!byThread.has(t)) byThread.set(t, []);
    byThread.get(t).push(e);
  }
  const outer = new Map();
  for (const [t, list] of byThread) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const top = [];
    let end = -Infinity;
    for (const e of list) {
      if (e.ts >= end) {
        top.push(e);
        end = e.ts + e.dur;
      }
    }
    outer.set(t, top);
  }
  const intervals = [];
  for (let k = 1; k < raf.length; ++k) {
    intervals.push({ from: (raf[k - 1] + offset) * 1000, to: (raf[k] + offset) * 1000,
      gap: raf[k] - raf[k - 1] });
  }
  const late = intervals.filter((i) => i.gap > LATE_MS);
  const onTime = intervals.filter((i) => i.gap <= LATE_MS);
  const busy = (set) => {
    const sum = new Map();
    const longest = new Map();
    for (const [t, top] of outer) {
      let total = 0;
      for (const i of set) {
        for (const e of top) {
          const a = Math.max(e.ts, i.from), b = Math.min(e.ts + e.dur, i.to);
          if (b > a) {
            total += b - a;
            const key = `${t}: ${e.name}`;
            longest.set(key, Math.max(longest.get(key) || 0, e.dur));
          }
        }
      }
      if (total > 0) sum.set(t, total / 1000 / Math.max(1, set.length));
    }
    return { sum, longest };
  };
  console.log(`canvas ${size}: ${intervals.length} frames, ${late.length} late (> ${LATE_MS} ms), ` +
    `trace and page clocks matched on ${fired.length} fired frames`);
  for (const [label, set] of [["on time", onTime], ["late", late]]) {
    if (!set.length) continue;
    const { sum, longest } = busy(set);
    const mean = set.reduce((a, i) => a + i.gap, 0) / set.length;
    console.log(`${label} frames (${set.length}, mean ${mean.toFixed(2)} ms apart), busy ms per frame by thread:`);
    for (const [t, ms] of [...sum].sort((a, b) => b[1] - a[1]).slice(0, 8))
      console.log(`  ${t.padEnd(28)} ${ms.toFixed(2)}`);
    console.log("  longest events:");
    for (const [k, us] of [...longest].sort((a, b) => b[1] - a[1]).slice(0, 10))
      console.log(`    ${(us / 1000).toFixed(2).padStart(7)} ms  ${k}`);
  }
}
