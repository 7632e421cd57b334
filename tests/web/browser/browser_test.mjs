// The game's page in headless Chromium with touch and a phone's pixel density: every screen
// looks like the native headless screenshot, the page reaches the main menu, a tap on PLAY by
// touch reaches the map, the animal yard is played by touch drags to its end and back to the
// map, the sound is not silent after the first touch, and a store button's link opens in a new
// tab only through the grown-up gate. The page never asks for anything but its own files.
//
//   node browser_test.mjs --page DIR --native BINARY [--chromium PATH] [--out DIR] [--measure]
//                         [--density N] [--screens NAME,NAME...]
//
// DIR is the built page (index.html, dalewick.js, ...); BINARY the native game, for its
// --screenshot. Chromium is the one given, else $DALEWICK_CHROMIUM, else the one on PATH.
// --measure opens every screen once more after its comparison and prints what the page
// measured over eight seconds of it running on its own: the first frame's time, each screen's
// frame times (mean, p99, max) and the drawing buffer's size then. Speed is reported, never
// tested here. --density N measures at another device pixel ratio than the phone's 3;
// --screens only those screens (the rest of the test as ever).
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "../../../tools/web/serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const SCREENS = ["MainScene", "LoadingScene", "SelectionScene", "AnimalScene", "GarageScene",
  "GrapesScene", "HomeRepairingScene", "LakeScene", "MarketScene", "PlantScene",
  "RoomCleaningScene", "WaterMelonScene"];
// A phone held sideways: 720 by 480 CSS pixels at three device pixels each.
const VIEW = { width: 720, height: 480 };
const DENSITY = 3;
// How far a screen may differ from the native one, both brought to a quarter of the design
// size, where the two rasterisers' edges (another filter, drawn at 2160 by 1440) wash out but
// a picture missing, moved or in the wrong colours does not: the mean difference per channel,
// and the share of pixels off by more than a quarter of the range.
const MEAN_LIMIT = 2.0;
const OFF_LIMIT = 0.002;

function parseArgs(argv) {
  const args = { measure: false, density: DENSITY, screens: SCREENS };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === "--measure") args.measure = true;
    else if (a === "--density" && i + 1 < argv.length) args.density = Number(argv[++i]);
    else if (a === "--screens" && i + 1 < argv.length) {
      args.screens = argv[++i].split(",");
      const unknown = args.screens.filter((n) => !SCREENS.includes(n));
      if (unknown.length) throw new Error(`no screen ${unknown.join(", ")}`);
    }
    else if (["--page", "--native", "--chromium", "--out"].includes(a) && i + 1 < argv.length)
      args[a.slice(2)] = argv[++i];
    else throw new Error(`unknown argument ${a}`);
  }
  if (!args.page || !args.native) throw new Error("--page DIR and --native BINARY are needed");
  return args;
}

export function findChromium(given) {
  const named = given || process.env.DALEWICK_CHROMIUM;
  if (named) return named;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      if (dir && existsSync(file)) return file;
    }
  }
  throw new Error("no chromium on PATH; install Debian's chromium or set DALEWICK_CHROMIUM");
}

class Failed extends Error {}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Page {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
  }

  state() {
    return this.page.evaluate(() => window.dalewick.state());
  }

  async waitFor(scene, seconds) {
    const end = Date.now() + seconds * 1000;
    let s;
    while (Date.now() < end) {
      s = await this.state();
      if (s && s.scene === scene && !s.transition) return s;
      await sleep(100);
    }
    throw new Failed(`still on ${s && s.scene} after ${seconds} s, not ${scene}`);
  }

  async find(texture, { nth = 0, type } = {}) {
    const found = (await this.state()).nodes.filter(
      (n) => n.texture === texture && (!type || n.type === type));
    if (found.length <= nth) throw new Failed(`no node #${nth} showing ${texture}`);
    return found[nth];
  }

  async zone(w, h) {
    const found = (await this.state()).nodes.filter(
      (n) => n.type === "sprite" && n.texture === null && n.w === w && n.h === h);
    if (!found.length) throw new Failed(`no ${w} by ${h} target zone`);
    return found[0];
  }

  static centre(node) {
    const b = node.box;
    return [(b[0] + b[2]) / 2, (b[1] + b[3]) / 2];
  }

  // Design space (y up) -> the page's CSS pixels (y down).
  static css([x, y]) {
    return { x: (x * VIEW.width) / 960, y: ((640 - y) * VIEW.height) / 640, id: 1 };
  }

  touch(type, p) {
    return this.cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: type === "touchEnd" ? [] : [Page.css(p)],
    });
  }

  async tap(p) {
    await this.touch("touchStart", p);
    await sleep(30);
    await this.touch("touchEnd", p);
  }

  async press(texture) {
    await this.tap(Page.centre(await this.find(texture, { type: "button" })));
  }

  async glide(a, b, steps = 20) {
    for (let i = 1; i <= steps; ++i) {
      await this.touch("touchMove", [a[0] + ((b[0] - a[0]) * i) / steps,
        a[1] + ((b[1] - a[1]) * i) / steps]);
      await sleep(8);
    }
  }

  async drag(a, b, steps = 20) {
    await this.touch("touchStart", a);
    await this.glide(a, b, steps);
    await this.touch("touchEnd", b);
  }

  // The page's frames take the moves as they come, some together: the tool is rubbed over a
  // patch until the patch is clean, not a set number of moves.
  async rubUntil(at, spot, clean, limit = 600) {
    await this.glide(at, spot);
    for (let i = 0; i < limit; ++i) {
      await this.touch("touchMove", [spot[0] + (i % 2 ? -3 : 3), spot[1]]);
      await sleep(5);
      if (i % 10 === 9 && (await clean())) return;
    }
    throw new Failed(`the patch at ${spot} is not clean after ${limit} moves`);
  }
}

// Mean difference per channel and the share of pixels far off between two PNGs, each drawn at
// the design size and then at a quarter of it by the browser's own scaling.
async function compare(page, nativePng, browserPng) {
  return page.evaluate(async ([a, b]) => {
    const pixels = async (b64) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const design = new OffscreenCanvas(960, 640);
      const d = design.getContext("2d");
      d.imageSmoothingQuality = "high";
      d.drawImage(bitmap, 0, 0, 960, 640);
      const small = new OffscreenCanvas(240, 160);
      const g = small.getContext("2d");
      g.imageSmoothingQuality = "high";
      g.drawImage(design, 0, 0, 240, 160);
      return g.getImageData(0, 0, 240, 160).data;
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    let sum = 0, off = 0;
    for (let i = 0; i < p.length; i += 4) {
      let worst = 0;
      for (let c = 0; c < 3; ++c) {
        const d = Math.abs(p[i + c] - q[i + c]);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 64) ++off;
    }
    return { mean: sum / ((p.length / 4) * 3), off: off / (p.length / 4) };
  }, [nativePng.toString("base64"), browserPng.toString("base64")]);
}

async function openPage(context, url, init) {
  const page = await context.newPage();
  if (init) await page.addInitScript(init);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  await page.goto(url);
  await page.waitForFunction(
    () => window.dalewick && window.Module && Module._dalewick_state &&
      (window.dalewick.state() || {}).frames > 0, null, { timeout: 20000 });
  const cdp = await context.newCDPSession(page);
  return { page: new Page(page, cdp), raw: page, errors };
}

// Each screen started from the address, held still after a second and a half of its own
// clock and compared with the native screenshot at the same time; its frame times read.
// Moves a held page's game on by whole 1/60 s frames, as the native game steps, and waits
// until a frame has shown it: the same moment whatever the browser's frames take.
async function step(page, raw, frames) {
  await raw.evaluate((n) => Module._dalewick_step(n), frames);
  const at = (await page.state()).frames;
  while ((await page.state()).frames < at + 2) await sleep(20);
}

// Holds the page's clock and compares what it shows with the native screenshot at the same
// time on the screen; the pictures are kept in out as NAME-browser.png and NAME-native.png.
async function looksNative(page, raw, screen, args, out, name = screen) {
  await raw.evaluate(() => Module._dalewick_hold(1));
  await sleep(50);
  const held = await page.state();
  const shot = await raw.screenshot();
  const nativeFile = path.join(out, `${name}-native.png`);
  const run = spawnSync(args.native, ["--screenshot", nativeFile, "--after",
    held.sceneTime.toFixed(4), "--scene", screen], { encoding: "utf8" });
  if (run.status !== 0) throw new Failed(`native screenshot of ${screen}: ${run.stderr}`);
  writeFileSync(path.join(out, `${name}-browser.png`), shot);
  const d = await compare(raw, readFileSync(nativeFile), shot);
  console.log(`${name}: differs by ${d.mean.toFixed(2)} a channel on average, ` +
    `${(d.off * 100).toFixed(2)}% of pixels far off`);
  if (d.mean > MEAN_LIMIT || d.off > OFF_LIMIT)
    throw new Failed(`${name} does not look like the native screenshot ` +
      `(${out}/${name}-browser.png against -native.png)`);
  return d;
}

// Moves a held screen on a few frames at a time; after each, the buffer, drawn again only where
// a frame differed from the one before, must hold exactly what a whole redraw of the frame
// gives. Returns the least share of the buffer a frame redrew.
async function redrawnInParts(page, raw, screen) {
  let least = 1;
  for (let k = 0; k < 4; ++k) {
    await step(page, raw, 5);
    const differ = await raw.evaluate(() => Module._dalewick_whole_redraw_differs());
    if (differ < 0) throw new Failed(`${screen}: no frame kept to compare with a whole redraw`);
    if (differ > 0)
      throw new Failed(`${screen}: ${differ} pixels redrawn in parts differ from a whole redraw`);
    least = Math.min(least, (await page.state()).redrawn);
  }
  return least;
}

// A screen as a player arrives on it, running on its own with the test asking nothing: its
// frames over eight seconds, after a second to put its pictures up.
async function measureScreen(context, base, screen) {
  const { page, raw, errors } = await openPage(context, `${base}#scene=${screen}`);
  await sleep(1000);
  await raw.evaluate(() => Module._dalewick_forget_times());
  await sleep(8000);
  const shown = await page.state();
  const f = (t) => `mean ${t.mean.toFixed(2)} p99 ${t.p99.toFixed(2)} max ${t.max.toFixed(2)}`;
  const t = shown.times[screen];
  if (!t) throw new Failed(`${screen} left for ${shown.scene} while measured`);
  console.log(`  ${screen} at ${shown.canvas.join("x")} pixels, ${shown.drawCalls} draws, ` +
    `each pixel drawn ${shown.overdraw.toFixed(2)} times, ` +
    `${(t.redrawn.mean * 100).toFixed(1)}% of them redrawn a frame: frame work ms ${f(t.work)}; ` +
    `between frames ms ${f(t.gap)} (${t.gap.count} frames)`);
  if (errors.length) throw new Failed(`${screen}: the page reported ${errors.join("; ")}`);
  await raw.close();
  return shown;
}

// Each screen started from the address with its clock held, moved on a second and a half in
// the native game's steps and compared with the native screenshot then; its frame times read.
async function everyScreen(context, base, args, out, report) {
  for (const screen of args.screens) {
    const { page, raw, errors } = await openPage(context, `${base}#scene=${screen}&held`);
    const first = await page.state();
    if (first.scene !== screen) throw new Failed(`#scene=${screen} showed ${first.scene}`);
    report.firstFrame[screen] = first.firstFrameMs;
    console.log(`${screen}: first frame ${first.firstFrameMs.toFixed(0)} ms`);
    await step(page, raw, 90);
    const d = await looksNative(page, raw, screen, args, out);
    const parts = await redrawnInParts(page, raw, screen);
    console.log(`${screen}: redrawn in parts as a whole redraw draws it, ` +
      `down to ${(parts * 100).toFixed(1)}% of the buffer a frame`);
    let shown = await page.state();
    if (errors.length) throw new Failed(`${screen}: the page reported ${errors.join("; ")}`);
    await raw.close();
    if (args.measure) shown = await measureScreen(context, base, screen);
    report.screens[screen] = { ...d, leastRedrawn: parts, firstFrameMs: first.firstFrameMs,
      canvas: shown.canvas,
      pixelRatio: shown.pixelRatio, times: shown.times[screen] };
  }
}

// The browser takes the drawing context away and gives it back: the screen stands still
// meanwhile and then looks as before, every picture uploaded again.
async function contextLost(context, base, args, out) {
  const screen = "MarketScene";
  const { page, raw, errors } = await openPage(context, `${base}#scene=${screen}&held`);
  await step(page, raw, 30);
  // The extension is kept: a lost context hands out none.
  await raw.evaluate(() => {
    window.loseContext = document.getElementById("game").getContext("webgl2")
      .getExtension("WEBGL_lose_context");
    window.loseContext.loseContext();
  });
  await sleep(300);
  const lost = await page.state();
  await sleep(300);
  if ((await page.state()).frames !== lost.frames) throw new Failed("frames drawn with the context lost");
  await raw.evaluate(() => window.loseContext.restoreContext());
  const end = Date.now() + 10000;
  while ((await page.state()).frames <= lost.frames + 5) {
    if (Date.now() > end) throw new Failed("no frames after the context came back");
    await sleep(50);
  }
  await step(page, raw, 60);
  await looksNative(page, raw, screen, args, out, `${screen}-context-restored`);
  const logged = errors.filter((e) => !/lost|CONTEXT_LOST/i.test(e));
  if (logged.length) throw new Failed(`the page reported ${logged.join("; ")}`);
  await raw.close();
}

async function playAnimalYard(p) {
  await p.press("animal scene/buttons/1.png");
  await sleep(300);
  await p.drag(Page.centre(await p.find("animal scene/eating animation/grass/1.png")),
    Page.centre(await p.zone(40, 40)));
  await sleep(2600);
  await p.press("animal scene/buttons/2.png");
  await sleep(1200);
  const sponge = Page.centre(await p.find("animal scene/dirt/sponge.png"));
  const patches = [];
  for (const k of [0, 1]) patches.push(await p.find("animal scene/dirt/1.png", { nth: k }));
  await p.touch("touchStart", sponge);
  let at = sponge;
  for (const k of [0, 1]) {
    const spot = Page.centre(patches[k]);
    await p.rubUntil(at, spot, async () => {
      const left = (await p.state()).nodes.filter((n) => n.texture === "animal scene/dirt/1.png");
      return left.length < 2 || left[k].opacity <= 5;
    });
    at = spot;
  }
  await p.touch("touchEnd", at);
  await sleep(2600);
  await p.press("animal scene/buttons/3.png");
  const end = Date.now() + 20000;
  for (;;) {
    const next = (await p.state()).nodes.find((n) => n.texture === "next.png");
    if (next && next.shown && next.enabled) break;
    if (Date.now() > end) throw new Failed("the animal yard's next button never came");
    await sleep(200);
  }
  await p.press("next.png");
}

// A store button on the main menu opens the grown-up gate, not the link; the link opens in a
// new tab, with no way back to the game, only once the gate's numbers are tapped in order.
async function grownUpGate(context, url) {
  const { page: p, raw, errors } = await openPage(context, url, () => {
    window.opened = [];
    window.open = (...args) => {
      window.opened.push(args);
      return null;
    };
  });
  await p.waitFor("MainScene", 10);
  const panels = () => raw.evaluate(() => window.dalewick.panels());
  const opened = () => raw.evaluate(() => window.opened);
  await p.tap(Page.centre(await p.find("main/more-games.png")));
  await sleep(200);
  const gate = await panels();
  if (gate.panel !== "LinkGate" || !gate.link.startsWith("https://"))
    throw new Failed(`the store button showed ${JSON.stringify(gate)}, not the gate`);
  for (const [k, key] of gate.task.entries()) {
    if ((await opened()).length) throw new Failed(`a link opened after ${k} of the gate's numbers`);
    await p.tap(key);
    await sleep(100);
  }
  const tabs = await opened();
  if (tabs.length !== 1 || tabs[0][0] !== gate.link || tabs[0][1] !== "_blank" ||
      !/noopener/.test(tabs[0][2] || ""))
    throw new Failed(`the gate opened ${JSON.stringify(tabs)}, not ${gate.link} in a new tab`);
  if ((await panels()).panel !== "None") throw new Failed("the gate stayed open");
  if (errors.length) throw new Failed(`the page reported ${errors.join("; ")}`);
  await raw.close();
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  let chromium;
  try {
    ({ chromium } = await import("playwright-core"));
  } catch {
    throw new Error(`playwright-core is missing: run 'npm ci' in ${here}`);
  }
  const out = args.out || mkdtempSync(path.join(os.tmpdir(), "dalewick-browser-"));
  mkdirSync(out, { recursive: true });
  const { server, url } = await serve(args.page);
  const profile = mkdtempSync(path.join(os.tmpdir(), "dalewick-chromium-"));
  const flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(args.chromium),
    headless: true,
    args: flags,
    viewport: VIEW,
    deviceScaleFactor: args.density,
    hasTouch: true,
    isMobile: true,
  });
  // Nothing but the page's own server is ever asked: anything else is refused and named.
  const outside = [];
  await context.route((u) => u.protocol !== "data:" && u.origin !== new URL(url).origin,
    (route) => {
      outside.push(route.request().url());
      return route.abort();
    });
  const report = { firstFrame: {}, screens: {} };
  let step = "every screen";
  try {
    await everyScreen(context, url, args, out, report);
    // Else the comparison above shows nothing of drawing in parts.
    if (Object.values(report.screens).every((s) => s.leastRedrawn >= 1))
      throw new Failed("no screen redrew only a part of a frame");

    step = "the main menu";
    const { page: p, raw, errors } = await openPage(context, url);
    const start = await p.state();
    report.firstFrame.page = start.firstFrameMs;
    console.log(`first frame ${start.firstFrameMs.toFixed(0)} ms after the page was asked for`);
    await p.waitFor("MainScene", 5);
    await sleep(500);

    step = "PLAY";
    await p.tap(Page.centre(await p.find("main/play-button.png")));
    const peak = await raw.evaluate(() => window.dalewick.listen(1500));
    console.log(`sound after the first touch: peak ${peak.toFixed(3)} (${await raw.evaluate(
      () => window.dalewick.audioState())})`);
    if (!(peak > 0.01)) throw new Failed(`the sound is silent after the first touch (${peak})`);
    await p.waitFor("SelectionScene", 30);

    step = "the map";
    // The flood intro locks the labels for 13 s.
    await sleep(14000);
    await p.tap([432.68, 491.0]);
    await p.waitFor("AnimalScene", 30);
    await sleep(500);

    step = "the animal yard";
    await playAnimalYard(p);
    await p.waitFor("SelectionScene", 30);
    if (errors.length) throw new Failed(`the page reported ${errors.join("; ")}`);
    const last = await p.state();
    await raw.close();

    step = "the drawing context lost and restored";
    await contextLost(context, url, args, out);

    step = "the grown-up gate";
    await grownUpGate(context, url);
    if (outside.length) throw new Failed(`the page asked for ${outside.join(", ")}`);
    report.times = last.times;
    writeFileSync(path.join(out, "report.json"), JSON.stringify(report, null, 2));
    if (args.measure) console.log(JSON.stringify(report, null, 2));
    console.log(`browser test: passed (pictures and report in ${out})`);
  } catch (e) {
    console.error(`browser test: failed at ${step}: ${e.message}`);
    process.exitCode = 1;
  } finally {
    await context.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// Run, not imported (measure_baseline.mjs takes findChromium from here).
if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
