// Plays the browser build in headless Chromium as a phone would: loads the page, waits for the main
// menu, taps Play (which must start the sound) and level 1, waits for the house, moves with the
// movement stick and looks with a swipe, checks the picture and that the player moved, changes a
// setting and checks it is still there after a reload. Any console error or page error fails it.
//
//   node tests/browser/play.mjs [--screenshots DIR]
//
// HM_CHROMIUM names the browser (default /usr/bin/chromium).
import { mkdtemp, rm, mkdir } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import puppeteer from "puppeteer-core";
import { serve } from "../../tools/web-serve.mjs";

const args = process.argv.slice(2);
const shotsAt = args.indexOf("--screenshots");
const screenshots = shotsAt >= 0 ? args[shotsAt + 1] : null;
const chromium = process.env.HM_CHROMIUM || "/usr/bin/chromium";
// Swiftshader draws on the CPU; on a loaded two-core machine a scene load takes a while.
const sceneTimeoutMs = 90_000;

const problems = [];
let step = "starting";
const log = (text) => console.log(`browser test: ${text}`);
const fail = (text) => {
  throw new Error(`${step}: ${text}`);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(page, what, predicate, arg, timeoutMs = sceneTimeoutMs) {
  const started = Date.now();
  for (;;) {
    const value = await page.evaluate(predicate, arg).catch(() => null);
    if (value) return value;
    if (problems.length) fail(problems[0]);
    if (Date.now() - started > timeoutMs) fail(`timed out after ${timeoutMs / 1000} s waiting for ${what}`);
    await sleep(100);
  }
}

const scene = (page, name) =>
  until(page, `scene "${name}"`, (n) => window.hushmoor && hushmoor.scene() === n, name);
const widget = (page, name) =>
  until(page, `the widget "${name}"`, (n) => window.hushmoor && hushmoor.widgetRect(n), name);
const centre = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });

async function tap(page, name) {
  const at = centre(await widget(page, name));
  await page.touchscreen.tap(at.x, at.y);
}

// A finger put down at `from`, moved to `to` in steps over `ms`, held there, and lifted.
async function drag(page, from, to, ms, holdMs = 0) {
  await page.touchscreen.touchStart(from.x, from.y);
  const steps = Math.max(2, Math.round(ms / 50));
  for (let i = 1; i <= steps; i++) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await sleep(ms / steps);
  }
  // A held stick is re-sent now and then, as a finger that trembles would be.
  for (let held = 0; held < holdMs; held += 100) {
    await page.touchscreen.touchMove(to.x, to.y + (held % 200 ? 1 : 0));
    await sleep(100);
  }
  await page.touchscreen.touchEnd();
}

// Luminance statistics of a screenshot, worked out in a page of its own.
async function pictureStats(browser, png) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (data) => {
      const image = new Image();
      image.src = "data:image/png;base64," + data;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      let sum = 0, squares = 0;
      const colours = new Set();
      const count = pixels.length / 4;
      for (let i = 0; i < pixels.length; i += 4) {
        const y = 0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2];
        sum += y;
        squares += y * y;
        colours.add(((pixels[i] >> 3) << 10) | ((pixels[i + 1] >> 3) << 5) | (pixels[i + 2] >> 3));
      }
      const mean = sum / count;
      return { mean, deviation: Math.sqrt(Math.max(0, squares / count - mean * mean)), colours: colours.size };
    }, Buffer.from(png).toString("base64"));
  } finally {
    await page.close();
  }
}

async function checkPicture(browser, page, what, file) {
  const png = await page.screenshot({ type: "png" });
  if (screenshots && file) {
    await mkdir(screenshots, { recursive: true });
    await page.screenshot({ path: join(screenshots, file) });
  }
  const stats = await pictureStats(browser, png);
  log(`${what}: mean brightness ${stats.mean.toFixed(1)}, spread ${stats.deviation.toFixed(1)}, ${stats.colours} colours`);
  if (stats.mean < 3) fail(`the picture of ${what} is blank (mean brightness ${stats.mean.toFixed(1)})`);
  if (stats.deviation < 4 || stats.colours < 40) fail(`the picture of ${what} is uniform`);
}

// WebGL 2 through ANGLE on Mesa's llvmpipe (EGL, no display needed), several times faster here than
// Chromium's own SwiftShader, which it falls back to where that GL cannot start.
const webglArgs = ["--use-gl=angle", "--use-angle=gl-egl", "--ignore-gpu-blocklist", "--enable-unsafe-swiftshader"];
process.env.LIBGL_ALWAYS_SOFTWARE = "1";

const server = await serve(0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = await mkdtemp(join(tmpdir(), "hushmoor-browser-"));
const browserArgs = [...webglArgs, "--mute-audio", "--no-first-run",
  "--no-default-browser-check", "--disable-background-timer-throttling", "--disable-renderer-backgrounding"];
// Chromium's sandbox refuses to run as root; as any other user it stays on.
if (process.getuid && process.getuid() === 0) browserArgs.push("--no-sandbox");
let browser;
try {
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args: browserArgs });
  const page = await browser.newPage();
  // A phone held sideways.
  await page.emulate({
    viewport: { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true },
    userAgent: await browser.userAgent(),
  });
  const logLines = [];
  page.on("console", (m) => {
    if (m.type() === "error") problems.push(`console error: ${m.text()}`);
    else logLines.push(m.text());
  });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  // The remote ad switch asks a host on the internet; here the test answers for it, so no request
  // leaves the machine: "on" at first, then, after the reload, a redirect to a plain http address
  // that the game must refuse.
  await page.setRequestInterception(true);
  const statusRequests = [];
  const plainStatus = `${base}status-over-plain-http.txt`;
  let redirectStatus = false;
  const cors = { "Access-Control-Allow-Origin": "*" };
  page.on("request", (request) => {
    const url = request.url();
    if (url === plainStatus)
      return request.respond({ status: 200, contentType: "text/plain", headers: cors, body: "off" });
    if (url.startsWith(base)) return request.continue();
    statusRequests.push(url);
    if (redirectStatus) return request.respond({ status: 302, headers: { ...cors, Location: plainStatus } });
    request.respond({ status: 200, contentType: "text/plain", headers: cors, body: "on" });
  });

  step = "loading the page";
  const started = Date.now();
  await page.goto(base);
  step = "waiting for the main menu";
  await scene(page, "MainMenu");
  log(`main menu after ${((Date.now() - started) / 1000).toFixed(1)} s`);
  await widget(page, "PlayButton");
  await checkPicture(browser, page, "the main menu", "menu.png");

  step = "choosing level 1";
  // A phone's browser holds a page's sound until it is touched (headless Chromium does not): held
  // here as a phone would, the first tap must start it.
  const soundBefore = await page.evaluate(async () => {
    for (const id in AL.contexts) await AL.contexts[id].audioCtx.suspend();
    return hushmoor.soundState();
  });
  if (soundBefore !== "suspended") fail(`the page has no sound to start (${soundBefore})`);
  await tap(page, "PlayButton");
  const sound = await until(page, "the sound to start", () => hushmoor.soundState() === "running" && "running",
    null, 10_000).catch(() => null);
  log(`sound ${soundBefore} before the first tap, ${sound || "not running"} after it`);
  if (!sound) fail(`the sound did not start at the first tap (${await page.evaluate(() => hushmoor.soundState())})`);
  await tap(page, "Level1");
  await scene(page, "1");
  step = "waiting for the house";
  await until(page, "the player", () => hushmoor.player());
  // The on-screen controls show once the control scheme has settled (about two seconds of play).
  const stick = await widget(page, "MoveStick");
  const swipeArea = await widget(page, "SwipeControls");
  await sleep(500);
  await checkPicture(browser, page, "level 1", "level.png");

  step = "walking with the movement stick";
  const before = await page.evaluate(() => hushmoor.player());
  const from = centre(stick);
  await drag(page, from, { x: from.x, y: from.y - stick.height * 0.45 }, 200, 1500);
  const walked = await page.evaluate(() => hushmoor.player());
  const distance = Math.hypot(walked.x - before.x, walked.z - before.z);
  log(`the stick moved the player ${distance.toFixed(2)} m`);
  if (distance < 0.3) fail(`the player moved only ${distance.toFixed(2)} m`);

  step = "looking with a swipe";
  const start = { x: swipeArea.x + swipeArea.width * 0.4, y: swipeArea.y + swipeArea.height * 0.5 };
  await drag(page, start, { x: start.x + swipeArea.width * 0.4, y: start.y }, 600);
  await sleep(200);
  const looked = await page.evaluate(() => hushmoor.player());
  const turned = (Math.acos(Math.max(-1, Math.min(1,
    walked.forward.x * looked.forward.x + walked.forward.z * looked.forward.z))) * 180) / Math.PI;
  log(`the swipe turned the player ${turned.toFixed(1)} degrees`);
  if (turned < 5) fail(`the swipe turned the view only ${turned.toFixed(1)} degrees`);
  await checkPicture(browser, page, "level 1 after walking", screenshots ? "level-walked.png" : null);

  step = "changing a setting";
  const scheme = await page.evaluate(() => hushmoor.preference("ContrType"));
  const other = scheme === 1 ? "SwipeButton" : "JoystickButton";
  await tap(page, "PauseButton");
  await tap(page, other);
  await until(page, "the new control scheme stored", (want) => hushmoor.preference("ContrType") === want && !hushmoor.storing(),
    scheme === 1 ? 0 : 1, 10_000);
  // The copy to IndexedDB starts after the frame of the change and runs on its own.
  await sleep(300);
  await until(page, "the preferences stored", () => !hushmoor.storing(), null, 10_000);

  step = "reading the remote ad switch";
  if (!statusRequests.length) fail("the remote ad switch was never asked");
  const read = logLines.indexOf("Started");
  if (read < 0 || !logLines.slice(read).includes("on")) fail(`the switch's page was not read: ${logLines.join(" | ")}`);

  step = "reloading";
  redirectStatus = true;
  logLines.length = 0;
  await page.reload();
  await scene(page, "MainMenu");
  const waited = Date.now();
  while (!logLines.includes("Break") && Date.now() - waited < 20_000) await sleep(100);
  if (!logLines.includes("Break") || logLines.includes("off"))
    fail(`a redirect from https to plain http was not refused: ${logLines.join(" | ")}`);
  log("the remote ad switch read its page, and refused a redirect to plain http");
  const kept = await page.evaluate(() => hushmoor.preference("ContrType"));
  if (kept !== (scheme === 1 ? 0 : 1)) fail(`the control scheme read ${kept} after a reload, not ${scheme === 1 ? 0 : 1}`);
  log("the changed control scheme was kept over a reload");
  if (problems.length) fail(problems[0]);
  log("passed");
} catch (error) {
  console.error(`browser test: FAILED at ${error.message}`);
  for (const p of problems.slice(0, 10)) console.error(`  ${p}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close().catch(() => {});
  server.close();
  await rm(profile, { recursive: true, force: true }).catch(() => {});
}
