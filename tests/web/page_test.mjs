// The show's web page in Debian's chromium, headless, served from a local
// static server:
//   - it loads without a console error, the start card shows, a click
//     (the browser's own autoplay rule in force) starts the show with its
//     sound, and the song's heard position keeps the AudioContext's time;
//   - Alt+Enter and the button toggle full screen; Escape ends the show on
//     the end card with the sound stopped, and "again" brings the start
//     card back;
//   - with the song in its data package spoiled, the show ends on the end
//     card naming the song;
//   - at a fixed step, the canvas at a frame equals --screenshot of the same
//     moment pixel for pixel, in colour and in "ascii";
//   - at 1280x900 and 1920x1080 the page shows that picture at the full
//     height: on a screenshot of the page, every pixel inside a picture pixel
//     is its colour, its centre among them, and a pixel an edge crosses lies
//     between the colours it crosses; ?scale-mode=whole shows it at its own
//     size, pixel for pixel.
//   - the start card's "Licences" link serves the notices of every library
//     compiled in: each Debian source package scripts/web unpacked beside
//     the page's folder (PAGE_DIR/../web-source), and emscripten's.
//
//   node page_test.mjs PAGE_DIR NATIVE_PROGRAM_DIR OUT_DIR
//
// NATIVE_PROGRAM_DIR holds a native quorvalenti with its song and mesh.
// Prints the times from opening the page to the start card and from the
// click to the first frame; exits 1 on the first failure.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { check, finish, goWhenServed, serveToChromium } from './harness.mjs';

const [pageDir, programDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!outDir) {
  console.error('usage: node page_test.mjs PAGE_DIR NATIVE_PROGRAM_DIR OUT_DIR');
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });

// A frame of the opening scene, 12 s into the song: pictures, the
// rotozoomer and text on screen, reached in a few seconds of real time.
const comparedFrame = 720;
const fps = 60;

// A PNG's pixels as 0xRRGGBB numbers, with its size.
function pixelsOf(png) {
  const [width, height] = execFileSync('identify', ['-format', '%w %h', png]).toString().split(' ').map(Number);
  const rgb = execFileSync('convert', [png, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < pixels.length; ++i)
    pixels[i] = rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
  return { width, height, pixels };
}

// '' when `shown` holds the 640x600 `picture` scaled to width x height at x,
// y on black, as the page fills (and the window: tests/support/
// scaled_picture.cpp); else the first pixel that is not.
function scaledPictureFault(shown, picture, x, y, width, height) {
  const reach = (at, size, pictureSize) => {
    const from = Math.floor(at * pictureSize / size);
    return { from, crossed: (from + 1) * size < (at + 1) * pictureSize };
  };
  const colour = (column, row) => picture.pixels[row * 640 + column];
  const where = (sx, sy) => `the pixel at ${sx},${sy} is ${shown.pixels[sy * shown.width + sx].toString(16)}`;
  for (let sy = 0; sy < shown.height; ++sy)
    for (let sx = 0; sx < shown.width; ++sx) {
      const got = shown.pixels[sy * shown.width + sx];
      if (sx < x || sx >= x + width || sy < y || sy >= y + height) {
        if (got !== 0)
          return `${where(sx, sy)}, outside the picture, not black`;
        continue;
      }
      const across = reach(sx - x, width, 640), down = reach(sy - y, height, 600);
      if (!across.crossed && !down.crossed) {
        if (got !== colour(across.from, down.from))
          return `${where(sx, sy)}, inside one picture pixel, not its colour`;
        continue;
      }
      const lastColumn = Math.min(across.from + (across.crossed ? 1 : 0), 639);
      const lastRow = Math.min(down.from + (down.crossed ? 1 : 0), 599);
      for (let shift = 0; shift < 24; shift += 8) {
        let low = 255, high = 0;
        for (let row = down.from; row <= lastRow; ++row)
          for (let column = across.from; column <= lastColumn; ++column) {
            const channel = colour(column, row) >> shift & 0xff;
            low = Math.min(low, channel);
            high = Math.max(high, channel);
          }
        const channel = got >> shift & 0xff;
        if (channel < low || channel > high)
          return `${where(sx, sy)}, on an edge, not between the colours it crosses`;
      }
    }
  for (let row = 0; row < 600; ++row)
    for (let column = 0; column < 640; ++column) {
      const sx = x + Math.floor((2 * column + 1) * width / 1280);
      const sy = y + Math.floor((2 * row + 1) * height / 1200);
      if (shown.pixels[sy * shown.width + sx] !== colour(column, row))
        return `${where(sx, sy)}, the centre of picture pixel ${column},${row}, not its colour`;
    }
  return '';
}

async function waitForState(page, state, timeout) {
  await page.waitForFunction((s) => document.body.dataset.state === s, { timeout, polling: 20 }, state);
}

const { browser, base, close } = await serveToChromium(pageDir, ['--window-size=1400,1300']);

// A fresh page whose console errors and uncaught exceptions are collected;
// `served`, when given, answers the requests it names in the server's place.
async function openPage(query, viewport = { width: 1400, height: 1300 }, served = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  if (Object.keys(served).length > 0) {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      const name = new URL(request.url()).pathname.slice(1);
      if (name in served)
        request.respond({ status: 200, contentType: 'application/octet-stream', body: served[name] });
      else
        request.continue();
    });
  }
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error')
      errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  await goWhenServed(page, base + query);
  return { page, errors };
}

try {
  // The live show, with its sound.
  {
    const { page, errors } = await openPage('');
    const opened = await page.evaluate(() => performance.now());
    const cardShown = await page.evaluate(() => {
      const card = document.getElementById('start');
      return !card.hidden && card.textContent.includes('Quorvalenti by Hexmoira') && card.textContent.includes('loading');
    });
    check('the start card shows the banner and the loading line', cardShown);
    await waitForState(page, 'ready', 30000);
    const ready = await page.evaluate(() => performance.now());
    const dots = await page.$eval('#dots', (element) => element.textContent);
    check('a loading dot for each of the seven scenes', dots === '.......', JSON.stringify(dots));
    check('the card offers colour and ascii',
          await page.evaluate(() => !document.getElementById('choices').hidden));
    await page.screenshot({ path: path.join(outDir, 'start-card.png') });

    const licences = await page.$eval('#licences', (link) => ({ text: link.textContent, href: link.href }));
    check('the start card links to the licences', licences.text === 'Licences', JSON.stringify(licences));
    const served = await page.evaluate(async (href) => {
      const response = await fetch(href);
      return { status: response.status, text: await response.text() };
    }, licences.href);
    check('the licences are served', served.status === 200, String(served.status));
    const licencesFile = path.join(outDir, 'licences.txt');
    writeFileSync(licencesFile, served.text);
    let missing = '';
    try {
      execFileSync('python3', [new URL('../release/check_release.py', import.meta.url).pathname,
                               '--licences', licencesFile, '--sources', path.join(path.dirname(pageDir), 'web-source'),
                               '--runtime', '/usr/share/doc/emscripten/copyright'], { stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
      missing = `${error.stdout ?? ''}${error.stderr ?? ''}`.trim() || String(error);
    }
    check('the licences hold every compiled-in library\'s notice', missing === '', missing);
    console.log(`page open to start card: ${opened.toFixed(0)} ms (banner), ${ready.toFixed(0)} ms (ready to click)`);

    await page.click('#colour');
    const clicked = await page.evaluate(() => performance.now());
    await page.waitForFunction(() => Module._framesRun() >= 1, { timeout: 10000, polling: 'raf' });
    const firstFrame = await page.evaluate(() => performance.now());
    console.log(`click to first frame: ${(firstFrame - clicked).toFixed(0)} ms`);
    check('the title is the show\'s', (await page.title()) === 'Quorvalenti - Alt+Enter please', await page.title());

    const before = await page.evaluate(() => ({ song: Module._songTime(), audio: Module.audio.context.currentTime }));
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const after = await page.evaluate(() => ({
      song: Module._songTime(),
      audio: Module.audio.context.currentTime,
      state: Module.audio.context.state,
    }));
    check('the AudioContext runs', after.state === 'running' && after.audio > before.audio, JSON.stringify(after));
    // The song clock follows the context's output: over 1.5 s they move
    // alike, within a few frames and the context's render quanta.
    const songMoved = after.song - before.song, audioMoved = after.audio - before.audio;
    check('the song position advances with the AudioContext\'s time', songMoved > 1 && Math.abs(songMoved - audioMoved) < 0.1,
          `song ${songMoved.toFixed(3)} s, AudioContext ${audioMoved.toFixed(3)} s`);
    await page.screenshot({ path: path.join(outDir, 'page-colour.png') });

    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 }).catch(() => {});
    check('Alt+Enter makes the page full screen', await page.evaluate(() => document.fullscreenElement !== null));
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 }).catch(() => {});
    check('Alt+Enter again gives the screen back', await page.evaluate(() => document.fullscreenElement === null));
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 }).catch(() => {});
    check('the button makes the page full screen', await page.evaluate(() => document.fullscreenElement !== null));
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 }).catch(() => {});

    await page.keyboard.press('Escape');
    await waitForState(page, 'ended', 5000).catch(() => {});
    const ended = await page.evaluate(() => ({
      state: document.body.dataset.state,
      card: !document.getElementById('end').hidden,
      sound: Module.audio,
    }));
    await page.screenshot({ path: path.join(outDir, 'end-card.png') });
    check('Escape ends the show on the end card with the sound stopped',
          ended.state === 'ended' && ended.card && ended.sound === null, JSON.stringify(ended));
    check('no console error in the live show', errors.length === 0, errors.join(' | '));

    await page.click('#again');
    await waitForState(page, 'ready', 30000).catch(() => {});
    const again = await page.evaluate(() => ({
      state: document.body.dataset.state,
      start: !document.getElementById('start').hidden,
      end: !document.getElementById('end').hidden,
    }));
    check('"again" brings the start card back, ready', again.state === 'ready' && again.start && !again.end,
          JSON.stringify(again));
    await page.close();
  }

  // The song in the data package spoiled (a broken download or cache): the
  // show ends on the end card, which names it, and nothing plays.
  {
    const packageBytes = readFileSync(path.join(pageDir, 'quorvalenti.data'));
    const files = JSON.parse(readFileSync(path.join(pageDir, 'quorvalenti.js'), 'latin1')
      .match(/"files":(\[[^\]]*\])/)[1]);
    const song = files.find((file) => file.filename === '/VORNIK.IT');
    const spoiled = Buffer.from(packageBytes);
    spoiled.fill(0, song.start, song.end);
    const { page } = await openPage('', undefined, { 'quorvalenti.data': spoiled });
    await page.waitForFunction(() => ['ready', 'ended'].includes(document.body.dataset.state),
                               { timeout: 30000, polling: 50 });
    if (await page.evaluate(() => document.body.dataset.state === 'ready'))
      await page.click('#colour');
    await waitForState(page, 'ended', 10000).catch(() => {});
    const failed = await page.evaluate(() => ({
      state: document.body.dataset.state,
      card: !document.getElementById('end').hidden,
      stage: !document.getElementById('stage').hidden,
      problem: document.getElementById('problem').textContent,
      sound: Module.audio ?? null,
    }));
    await page.screenshot({ path: path.join(outDir, 'end-card-failure.png') });
    check('a spoiled song ends the show on the end card naming it, silent',
          failed.state === 'ended' && failed.card && !failed.stage && failed.problem.includes('VORNIK.IT') &&
          failed.sound === null, JSON.stringify(failed));
    await page.close();
  }

  // The canvas against --screenshot of the same moment.
  for (const mode of ['colour', 'ascii']) {
    const { page, errors } = await openPage(`?fixed-fps=${fps}&stop-at=${comparedFrame}`);
    await waitForState(page, 'ready', 30000);
    await page.click(`#${mode}`);
    await waitForState(page, 'stopped', 120000);
    const stoppedAt = await page.evaluate(() => document.body.dataset.stoppedAt);
    check(`${mode}: the fixed-step run stops at frame ${comparedFrame}`, stoppedAt === String(comparedFrame), stoppedAt);
    const canvasPng = path.join(outDir, `canvas-${mode}.png`);
    const dataUrl = await page.$eval('#screen', (canvas) => canvas.toDataURL('image/png'));
    writeFileSync(canvasPng, Buffer.from(dataUrl.split(',')[1], 'base64'));
    await page.screenshot({ path: path.join(outDir, `page-${mode}-frame-${comparedFrame}.png`) });

    // --screenshot runs frames 0 to floor(seconds * fps): the middle of the
    // frame's 1/fps s names it without rounding doubt.
    const referencePng = path.join(outDir, `screenshot-${mode}.png`);
    const seconds = ((comparedFrame + 0.5) / fps).toFixed(6);
    execFileSync('./quorvalenti', [...(mode === 'ascii' ? ['ascii'] : []), '--fixed-fps', String(fps),
                                   '--screenshot', seconds, referencePng],
                 { cwd: programDir, stdio: 'ignore' });
    let differing = '';
    try {
      execFileSync('compare', ['-metric', 'AE', canvasPng, referencePng, 'null:'], { stdio: ['ignore', 'ignore', 'pipe'] });
      differing = '0';
    } catch (error) {
      differing = error.stderr ? error.stderr.toString().trim() : String(error);
    }
    check(`${mode}: the canvas equals --screenshot pixel for pixel`, differing === '0', `${differing} pixels differ`);
    check(`${mode}: no console error`, errors.length === 0, errors.join(' | '));
    await page.close();
  }

  // The page filled, and by whole factors, against the same --screenshot.
  const picture = pixelsOf(path.join(outDir, 'screenshot-colour.png'));
  const views = [
    { width: 1280, height: 900, query: '', place: [160, 0, 960, 900] },
    { width: 1920, height: 1080, query: '', place: [384, 0, 1152, 1080] },
    { width: 1280, height: 900, query: '&scale-mode=whole', place: [320, 150, 640, 600] },
  ];
  for (const view of views) {
    const what = `${view.width}x${view.height}${view.query}`;
    const { page, errors } = await openPage(`?fixed-fps=${fps}&stop-at=${comparedFrame}${view.query}`, view);
    await waitForState(page, 'ready', 30000);
    await page.click('#colour');
    await waitForState(page, 'stopped', 120000);
    await page.waitForFunction(() => document.body.dataset.idle !== undefined, { timeout: 5000 }).catch(() => {});
    const shot = path.join(outDir, `page-${what.replace(/[&=]/g, '-')}.png`);
    await page.screenshot({ path: shot });
    const fault = scaledPictureFault(pixelsOf(shot), picture, ...view.place);
    check(`${what}: the page shows the picture at ${view.place[2]}x${view.place[3]}, sharp`, fault === '', fault);
    check(`${what}: no console error`, errors.length === 0, errors.join(' | '));
    await page.close();
  }
} catch (error) {
  check('the page test ran to its end', false, String(error));
} finally {
  await close();
}
finish();
