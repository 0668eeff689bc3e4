// Frame times of the browser build in headless Chromium under SwiftShader, beside an empty
// WebGL 2 canvas cleared and presented each frame (bench/web_empty.html): the time between
// animation frames, p50 and p99, for the main menu and for level 1 driven by the built-in player.
//   node bench/web_frames.mjs [BUILD_DIR] [SECONDS]   (build/web/app, 15 s each)
// By hand, not in CI; on a shared machine read the load average printed with each figure.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../web/test/package.json'));
const puppeteer = require('puppeteer-core');
const dir = process.argv[2] || path.join(here, '../build/web/app');
const seconds = Number(process.argv[3] || 15);
fs.copyFileSync(path.join(here, 'web_empty.html'), path.join(dir, 'web_empty.html'));

const server = spawn('python3', [path.join(here, '../web/serve.py'), dir, '0']);
const base = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(String(d).trim().replace(/tethered\.html$/, ''))));
const chromium = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(p * sorted.length) - 1))];
}

async function measure(label, page, wait) {
  await wait();
  const ms = await page.evaluate((s) => new Promise((resolve) => {
    const out = [];
    let last = 0;
    const end = performance.now() + s * 1000;
    function f(t) {
      if (last) out.push(t - last);
      last = t;
      if (t < end) requestAnimationFrame(f); else resolve(out);
    }
    requestAnimationFrame(f);
  }), seconds);
  ms.sort((a, b) => a - b);
  console.log(`${label.padEnd(22)} ${String(ms.length).padStart(5)} frames  p50 ${percentile(ms, 0.5).toFixed(1).padStart(7)} ms  p99 ${percentile(ms, 0.99).toFixed(1).padStart(7)} ms  load ${os.loadavg()[0].toFixed(1)}`);
}

const width = Number(process.env.WIDTH || 1280), height = Number(process.env.HEIGHT || 720);
async function open(url, onConsole) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tethered-frames-'));
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: profile,
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--use-angle=swiftshader',
           '--enable-unsafe-swiftshader', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', '--no-first-run', `--window-size=${width},${height}`],
  });
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  if (onConsole) page.on('console', (m) => onConsole(m.text()));
  await page.goto(url);
  return { browser, page, done: async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); } };
}

try {
  console.log(`headless Chromium, SwiftShader, ${width}x${height}, ${seconds} s each`);
  let s = await open(base + 'web_empty.html');
  await measure('empty WebGL 2 canvas', s.page, () => sleep(2000));
  await s.done();

  let events = [];
  const collect = (t) => { if (t.startsWith('{"t":')) events.push(JSON.parse(t)); };
  s = await open(base + 'tethered.html?events', collect);
  await measure('main menu', s.page, async () => {
    while (!events.some((e) => e.kind === 'page' && e.name === 'menuPage')) await sleep(100);
    await sleep(3000);
  });
  await s.done();

  events = [];
  s = await open(base + 'tethered.html?events&autoplay', collect);
  await measure('level 1 (autoplay)', s.page, async () => {
    while (!events.some((e) => e.kind === 'drive')) await sleep(200);
    await sleep(1000);
  });
  await s.done();
} finally {
  server.kill();
  fs.rmSync(path.join(dir, 'web_empty.html'), { force: true });
}
