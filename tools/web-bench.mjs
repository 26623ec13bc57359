// Measures the browser build against its budgets in headless Chromium (Swiftshader draws on the
// CPU, so the frame rate is the CPU's): download size compressed, page start to the main menu,
// level 8's frame rate at a phone's 844 x 390 with the default view scale, and memory.
//   node tools/web-bench.mjs          (after tools/web-build; tools/web-test installs puppeteer-core)
import { readFile, mkdtemp, rm } from "node:fs/promises";
import { gzipSync, brotliCompressSync, constants } from "node:zlib";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { serve } from "./web-serve.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const require = createRequire(join(here, "..", "tests", "browser", "package.json"));
const puppeteer = require("puppeteer-core");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mb = (bytes) => (bytes / 1048576).toFixed(2);

let gzip = 0, brotli = 0, raw = 0;
for (const name of ["hushmoor.html", "hushmoor.js", "hushmoor.wasm", "hushmoor.data"]) {
  const body = await readFile(join(here, "..", "build-web", name));
  const g = gzipSync(body, { level: 9 }).length;
  const b = brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += body.length;
  gzip += g;
  brotli += b;
  console.log(`${name}: ${mb(body.length)} MB, ${mb(g)} MB gzip, ${mb(b)} MB brotli`);
}
console.log(`download: ${mb(raw)} MB, ${mb(gzip)} MB gzip, ${mb(brotli)} MB brotli (budget 12 MB compressed)`);
console.log(`load average before: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);

// As the browser test: WebGL 2 through ANGLE on Mesa's llvmpipe, SwiftShader where that cannot start.
const webglArgs = ["--use-gl=angle", "--use-angle=gl-egl", "--ignore-gpu-blocklist", "--enable-unsafe-swiftshader"];
process.env.LIBGL_ALWAYS_SOFTWARE = "1";

const server = await serve(0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = await mkdtemp(join(tmpdir(), "hushmoor-bench-"));
const args = [...webglArgs, "--mute-audio", "--no-first-run"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: process.env.HM_CHROMIUM || "/usr/bin/chromium",
  headless: true, userDataDir: profile, args });

async function phonePage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({
    viewport: { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true },
    userAgent: await browser.userAgent(),
  });
  await page.setRequestInterception(true);
  page.on("request", (r) => (r.url().startsWith(base) ? r.continue() : r.respond({ status: 404, body: "" })));
  return { context, page };
}

async function until(page, predicate, arg, timeoutMs = 120000) {
  const started = Date.now();
  for (;;) {
    const value = await page.evaluate(predicate, arg).catch(() => null);
    if (value) return value;
    if (Date.now() - started > timeoutMs) throw new Error("timed out");
    await sleep(20);
  }
}

try {
  const starts = [];
  for (let run = 0; run < 3; run++) {
    const { context, page } = await phonePage();
    await page.goto(base);
    const menu = await until(page, () => window.hushmoor && hushmoor.sceneShownAt("MainMenu"));
    const logo = await page.evaluate(() => hushmoor.sceneShownAt("Logo"));
    starts.push({ logo, menu });
    await context.close();
  }
  starts.sort((a, b) => a.menu - b.menu);
  const s = starts[1];
  console.log(`start: first frame (the logo) after ${(s.logo / 1000).toFixed(2)} s, main menu after ` +
    `${(s.menu / 1000).toFixed(2)} s (median of 3; the logo holds 2.8 s by design; budget 3 s)`);

  const { context, page } = await phonePage();
  await page.goto(base + "?scene=8");
  await until(page, () => window.hushmoor && hushmoor.scene() === "8" && hushmoor.player());
  console.log("WebGL renderer: " + (await page.evaluate(() => {
    const gl = document.createElement("canvas").getContext("webgl2");
    const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "unknown";
  })));
  await sleep(3000);
  const f0 = await page.evaluate(() => hushmoor.frame());
  const t0 = Date.now();
  const work = [];
  while (Date.now() - t0 < 10000) {
    work.push(await page.evaluate(() => hushmoor.frameWork()));
    await sleep(250);
  }
  const f1 = await page.evaluate(() => hushmoor.frame());
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const fps = ((f1 - f0) * 1000) / (Date.now() - t0);
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const metrics = Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const heap = await page.evaluate(() => hushmoor.memoryBytes());
  console.log(`level 8 at 844x390: ${fps.toFixed(1)} frames/s (budget 30); the game's main thread ` +
    `${median(work.map((w) => w.all)).toFixed(1)} ms a frame, of which drawing ${median(work.map((w) => w.drawing)).toFixed(1)} ms; ` +
    `3D view at ${median(work.map((w) => w.viewScale)).toFixed(2)} of the page's pixels`);
  console.log(`memory: ${mb(heap)} MB WebAssembly heap, ${mb(metrics.JSHeapUsedSize)} MB JavaScript heap, ` +
    `${mb(heap + metrics.JSHeapUsedSize)} MB together (budget 256 MB)`);
  await context.close();
} finally {
  console.log(`load average after: ${loadavg().map((l) => l.toFixed(1)).join(" ")}`);
  await browser.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
}
