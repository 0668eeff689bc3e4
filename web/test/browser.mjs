// Drives the browser build the way a phone's player does: touches through the DevTools
// protocol on the served page, the game's event lines read from the console.
//   node web/test/browser.mjs URL        (web/test/run.sh serves the build and passes it)
// Options (environment): CHROMIUM (the browser's path; else chromium on PATH), SHOTS (a folder
// for a screenshot of each step), WIDTH and HEIGHT (the window, 1280x720), RATIO (device pixels
// per CSS pixel, 1; a phone's size is given as a phone: touch-first and mobile).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const url = process.argv[2];
if (!url || !/^http:\/\/127\.0\.0\.1:\d+\//.test(url)) {
  console.error('usage: node browser.mjs http://127.0.0.1:PORT/tethered.html');
  process.exit(2);
}
const width = Number(process.env.WIDTH || 1280), height = Number(process.env.HEIGHT || 720);
const ratio = Number(process.env.RATIO || 1);
const phone = Math.min(width, height) < 500;
const shots = process.env.SHOTS || '';

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$0"', name]).toString().trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) {
    passed++;
    console.log('ok: ' + what);
  } else {
    failed++;
    console.log('FAILED: ' + what);
  }
  return ok;
}

const events = [];  // the game's event lines of the page loaded last
const lines = [];   // every other console line
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, predicate, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const found = await predicate();
    if (found) return found;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(100);
  }
}
const waitEvent = (what, match, ms = 30000) => waitFor(what, () => events.find(match), ms);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tethered-browser-'));
const browser = await puppeteer.launch({
  executablePath: findChromium(),
  headless: true,
  userDataDir: profile,
  args: [
    // Chromium refuses to start as root without it; the project's players are not root.
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
    `--window-size=${width},${height}`,
  ],
});
let status = 1;
try {
  const page = await browser.newPage();
  await page.setViewport({ width, height, hasTouch: true, deviceScaleFactor: ratio, isMobile: phone });
  // Links and shares are recorded, not followed: the test leaves no page of its own.
  await page.evaluateOnNewDocument(() => {
    window.__opened = [];
    window.open = (u) => { window.__opened.push(String(u)); return { opener: null }; };
    window.__shared = [];
    delete Navigator.prototype.share;  // as on a desktop: the clipboard takes it
    Object.defineProperty(navigator, 'clipboard', {
      value: { writeText: (t) => { window.__shared.push(String(t)); return Promise.resolve(); } },
    });
  });
  // The game steps its clock once an animation frame by the time since the last, at most 0.1 s
  // (a slow frame is not chased). The page keeps the same count, so that the test can wait in the
  // game's time while it drives, however slowly this machine draws.
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    let last = null;
    window.__gameClock = 0;
    window.requestAnimationFrame = (callback) => raf((ts) => {
      if (ts !== last) {
        if (last !== null) window.__gameClock += Math.min(ts - last, 100) / 1000;
        last = ts;
      }
      callback(ts);
    });
    window.__untilClock = (until) => new Promise((resolve) => {
      const check = () => (window.__gameClock >= until ? resolve(window.__gameClock) : raf(check));
      check();
    });
  });
  page.on('console', (m) => {
    const text = m.text();
    if (text.startsWith('{"t":')) {
      try { events.push(JSON.parse(text)); return; } catch {}
    }
    lines.push(text);
  });
  page.on('pageerror', (e) => { lines.push('page error: ' + e.message); failed++; });
  const cdp = await page.createCDPSession();

  // Game seconds by the page's count of frames; `playUntil` returns on the first frame that many
  // seconds after the reading `from` (a page that stops drawing is an error, not a hang).
  const gameClock = () => page.evaluate(() => window.__gameClock);
  async function playUntil(from, seconds) {
    let timer;
    const late = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the page drew no ${seconds} s of game time in a minute`)), 60000);
    });
    try {
      await Promise.race([page.evaluate((t) => window.__untilClock(t), from + seconds), late]);
    } finally {
      clearTimeout(timer);
    }
  }
  // The menus' pages slide and fade in the game's time: a wait for one to settle is one too.
  const settle = async (seconds) => playUntil(await gameClock(), seconds);
  // The back gesture, returned from once the page has handled it (the game pauses within the
  // event): the game's clock reading then.
  const back = () => page.evaluate(() => new Promise((resolve) => {
    addEventListener('popstate', () => resolve(window.__gameClock), { once: true });
    history.back();
  }));

  // Where an element is on the page, in CSS pixels, from the game's own layout.
  async function centre(name) {
    return page.evaluate((n) => {
      const r = Module.ccall('tethered_element_rect', 'string', ['string'], [n]);
      if (!r) return null;
      const [x, y, w, h] = r.split(' ').map(Number);
      const c = Module.canvas, sx = c.clientWidth / c.width, sy = c.clientHeight / c.height;
      return { x: (x + w / 2) * sx, y: c.clientHeight - (y + h / 2) * sy };
    }, name);
  }
  const shown = (name, ms = 30000) => waitFor(name + ' on show', () => centre(name), ms);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  async function tap(name) {
    const p = await shown(name);
    await touch('touchStart', [{ x: p.x, y: p.y, id: 1 }]);
    await sleep(80);
    await touch('touchEnd', []);
  }
  async function shot(name) {
    if (shots) await page.screenshot({ path: path.join(shots, `${name}-${width}x${height}.png`) });
  }
  const since = () => events.length;
  // Taps a button and waits for the page it opens to show and settle (pages slide in).
  async function open(button, pageName, ms = 30000) {
    const i = since();
    await tap(button);
    await waitEvent(pageName, (e) => events.indexOf(e) >= i && e.kind === 'page' && e.name === pageName, ms);
    await settle(0.9);
  }
  const after = (i, match) => (e) => events.indexOf(e) >= i && match(e);
  // The first visit: a fresh store.
  await page.goto(url + '?events&verbose');
  await waitEvent('the main menu', (e) => e.kind === 'page' && e.name === 'menuPage', 60000);
  check(true, 'the main menu opens');
  check(events.some((e) => e.kind === 'pref' && e.key === 'sessioncount' && e.value === 1),
        'a fresh store counts the first session');
  const renderer = lines.find((l) => l.includes('info: window:')) || '';
  check(!/SwiftShader/.test(renderer) || / quality low$/.test(renderer),
        'quality auto picks low on SwiftShader: ' + renderer.replace(/^.*window: /, ''));
  await settle(2.5);  // the menu fades in
  await shot('menu');
  // A phone held upright is asked to turn; a tap plays on upright.
  const hint = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
  check((hint !== 'none') === (phone && height > width), 'the landscape hint shows only on an upright phone');
  if (hint !== 'none') {
    await touch('touchStart', [{ x: width / 2, y: height / 2, id: 1 }]);
    await touch('touchEnd', []);
    await sleep(300);
  }

  // Coins from the shop's rewarded video, to see them kept across the reload.
  // A hidden tab is silent at once, and its sound is back with it.
  const gainWhile = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    return Object.values(AL.contexts).map((c) => c.gain.gain.value);
  }, hidden);
  const hiddenGain = await gainWhile(true);
  let shownGain = await gainWhile(false);
  // The sound comes back with the next frames the tab gets, not within the event itself.
  for (let i = 0; i < 40 && !shownGain.every((g) => g > 0); ++i) {
    await sleep(50);
    shownGain = await page.evaluate(() => Object.values(AL.contexts).map((c) => c.gain.gain.value));
  }
  check(hiddenGain.every((g) => g === 0) && shownGain.every((g) => g > 0),
        `a hidden tab pauses the game's sound (gain ${hiddenGain} hidden, ${shownGain} back)`);

  // The rating link goes to the browser, checked first.
  await tap('RateUS');
  await waitFor('the rating link', () => page.evaluate(() => window.__opened.length > 0), 10000)
    .catch(() => {});
  const opened = await page.evaluate(() => window.__opened);
  check(opened.length === 1 && /^(market|https):\/\//.test(opened[0]),
        'the rating button opens its store address in the browser: ' + opened.join(' '));
  await settle(0.6);
  await open('Store', 'storePage');
  check(await page.evaluate(() => Object.values(AL.contexts).every((c) => c.audioCtx.state === 'running')),
        'the first touch starts the sound');
  // The advert takes a moment to load: a press before it is "unavailable", and is pressed again.
  let i;
  for (let tries = 0; ; tries++) {
    i = since();
    await tap('WatchVideo200');
    const answer = await waitEvent('the advert', after(i, (e) => e.kind === 'advert' &&
                                                         (e.what === 'shown' || e.what === 'unavailable')));
    if (answer.what === 'shown') break;
    if (tries === 10) throw new Error('the advert never became available');
    await sleep(1000);
  }
  await waitEvent('the reward', after(i, (e) => e.kind === 'advert' && e.what === 'rewarded'), 20000);
  await settle(0.3);
  await tap('AdvertClose');
  const coins = await waitEvent('coins credited',
                                after(i, (e) => e.kind === 'pref' && e.key === 'totalCoins' && e.value > 0));
  check(coins.value === 200, 'the shop\'s video credits 200 coins (' + coins.value + ')');
  await tap('StoreClose');

  // Menu, garage, level selection, level 1.
  await settle(0.9);
  i = since();
  await open('Play', 'upgradePage');
  await shot('garage');
  check(true, 'PLAY opens the garage');
  // Vehicle 1 is unlocked by sharing: with no share sheet the clipboard takes the text.
  await tap('NextCar');
  await settle(1.5);
  await tap('ShareClick');
  await waitFor('the share', () => page.evaluate(() => window.__shared.length > 0), 10000).catch(() => {});
  const shared = await page.evaluate(() => window.__shared);
  check(shared.length === 1 && shared[0].length > 0, 'sharing goes to the clipboard: "' + shared.join(' ') + '"');
  await tap('PreviousCar');
  await settle(1.5);
  await open('CarSelect', 'levelSelectionPage');
  check(true, 'the garage opens the level selection');
  await tap('LevelStart');
  await waitEvent('level 1', after(i, (e) => e.kind === 'scene' && e.name === 'InGame'), 60000);
  check(true, 'level 1 loads');
  await settle(2);  // the instruction page pops up a second into the level
  await tap('HideInstruction_1');
  // First-time help and the count-down, then the driving controls.
  await waitEvent('the instruction dismissed', (e) => e.kind === 'sound' && e.clip === 'countdown', 60000)
    .catch(async (e) => { await shot('instruction'); throw e; });
  const gas = await shown('GasPedal', 60000);
  const steer = await shown('SteerRight');
  check(true, 'the instruction is dismissed and the driving controls show');

  // Gas with one thumb while the other steers a little, as on a phone. The level runs only for
  // spans counted in its own time, three seconds in all, and is paused (the back gesture) while
  // the test takes its time, so a slow machine drives as a fast one. Much longer would end the
  // run: the gas held on brings the pair into each other at the first bend (from about five
  // seconds), and the car left standing lets the computer pull the chain apart (from about
  // seven). The steering comes early and briefly, while the car is slow: a swerve at speed would
  // tear the chain.
  i = since();
  const thumb = { x: gas.x, y: gas.y, id: 1 };
  let from = await gameClock();
  await touch('touchStart', [thumb]);
  await playUntil(from, 0.15);
  await touch('touchStart', [thumb, { x: steer.x, y: steer.y, id: 2 }]);
  await playUntil(from, 0.45);
  await touch('touchEnd', [thumb]);
  await playUntil(from, 1.5);

  // The back gesture pauses as focus loss does (the picture stands still, the gas still held);
  // the next touch resumes.
  let driven = (await back()) - from;
  await sleep(1000);
  const still = await page.screenshot();
  await shot('level1-paused');
  await sleep(1500);
  const stillLater = await page.screenshot();
  const elsewhere = { x: width / 2, y: height / 3, id: 3 };
  from = await gameClock();
  await touch('touchStart', [thumb, elsewhere]);
  await touch('touchEnd', [thumb]);
  await playUntil(from, 0.5);
  await touch('touchEnd', []);
  await playUntil(from, 1.5);
  // Paused again for the checks, which then read what the first seconds of driving left.
  driven += (await back()) - from;
  const resumed = await page.screenshot();
  check(still.equals(stillLater) && !stillLater.equals(resumed) && page.url().startsWith(url),
        'the back gesture pauses the level on its page, and a touch resumes it');
  const seen = events.filter((e) => events.indexOf(e) >= i);
  check(seen.some((e) => e.kind === 'drive' && e.what === 'computer starts'),
        'the gas starts the computer driver');
  check(Boolean(await centre('GasPedal')) && !seen.some((e) => e.kind === 'scene'),
        'the level runs on with its controls: ' +
        [...new Set(seen.map((e) => e.kind + ':' + (e.clip || e.name || e.key || e.what)))].join(' '));
  const outcome = events.some((e) => e.kind === 'outcome');
  check(!outcome, `no outcome in the first seconds of driving (${driven.toFixed(2)} s of game time)` +
        (outcome ? ':\n  ' + seen.map((e) => JSON.stringify(e)).join('\n  ') : ''));

  // A reload is a new session of the same store; the device is held turned from here on (the
  // tilt steering check below).
  await cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: 0, gamma: 20 });
  events.length = 0;
  lines.length = 0;
  await page.reload();
  await waitEvent('the main menu after the reload', (e) => e.kind === 'page' && e.name === 'menuPage', 60000);
  check(events.some((e) => e.kind === 'pref' && e.key === 'sessioncount' && e.value === 2),
        'the reload counts a second session on the kept store');
  check(!events.some((e) => e.kind === 'pref' && e.key === 'totalCoins'),
        'the first-run defaults are not written again');
  await sleep(2500);
  await shot('menu-after-reload');

  // Tilt steering on a touch screen: offered by the settings and stored, and the device's
  // orientation read as the lean of the screen (the right side 20 degrees down).
  await open('SettingsOpen', 'settingsPages');
  i = since();
  await tap('TiltSteering');
  const tiltOn = await waitEvent('tilt steering stored',
                                 after(i, (e) => e.kind === 'pref' && e.key === 'tiltSteering'), 10000)
    .catch(() => null);
  check(tiltOn && tiltOn.value === 1, 'the settings offer tilt steering on a touch screen and store it');
  const reading = await waitFor('a tilt reading', () => lines.find((l) => l.includes('tilt: first reading')),
                                10000).catch(() => '');
  check(/leaning 20\.0 degrees/.test(reading), 'the device orientation is read as the screen\'s lean: ' +
        reading.replace(/^.*tilt: /, ''));
  await shot('settings-tilt');
  await tap('SettingsClose');

  // What the browser kept, read back by the game itself.
  lines.length = 0;
  await page.goto(url + '?print-prefs');
  await waitFor('the stored keys', () => lines.some((l) => l.startsWith('totalCoins=')), 30000);
  check(lines.includes('totalCoins=200'), 'the coins are kept across the reload: ' +
        lines.filter((l) => /^[A-Za-z]+=/.test(l)).join(' '));

  // A browser that refuses storage (private mode): a message, and a session in memory.
  const refused = await browser.newPage();
  await refused.setViewport({ width, height, hasTouch: true, deviceScaleFactor: ratio, isMobile: phone });
  await refused.evaluateOnNewDocument(() => { delete window.indexedDB; });
  const refusedEvents = [];
  refused.on('console', (m) => { if (m.text().startsWith('{"t":')) refusedEvents.push(JSON.parse(m.text())); });
  await refused.goto(url + '?events');
  await waitFor('the menu without storage', () => refusedEvents.some((e) => e.kind === 'page' && e.name === 'menuPage'), 60000);
  const message = await refused.evaluate(() => document.getElementById('notice').textContent);
  check(/progress/.test(message) && refusedEvents.some((e) => e.key === 'sessioncount' && e.value === 1),
        'without storage the game runs on a store in memory and says so: "' + message + '"');
  await refused.close();
  status = failed === 0 ? 0 : 1;
} catch (e) {
  failed++;
  console.log('FAILED: ' + e.message);
  console.log('last console lines:\n  ' + lines.slice(-15).join('\n  '));
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? status : 1);
