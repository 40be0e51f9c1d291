// A recording as people will play it: the default .mp4 (H.264 in 4:4:4 at
// the console's size, AAC) and --scale 2's 4:2:0, each in a <video>
// element of Debian's chromium, headless, served from a local static
// server. Each must play: its time advances, it reports the picture's size,
// and its first frame, drawn from it, is the console as --screenshot draws
// it, at 35 dB PSNR or closer (another moment comes out below 10 dB).
//
//   node video_test.mjs NATIVE_PROGRAM_DIR OUT_DIR
//
// NATIVE_PROGRAM_DIR holds a native quorvalenti with its video module, song
// and mesh. Exits 1 when any check fails.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { check, finish, goWhenServed, serveToChromium } from './harness.mjs';

const [programDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
if (!outDir) {
  console.error('usage: node video_test.mjs NATIVE_PROGRAM_DIR OUT_DIR');
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });

// Two seconds of the opening scene, whose first frame is compared.
const from = 12;
const to = 14;
const fps = 60;

const site = mkdtempSync(path.join(tmpdir(), 'quorvalenti-video-'));
const clips = [
  { name: 'show.mp4', options: [], width: 640, height: 600 },
  { name: 'show-scale2.mp4', options: ['--scale', '2'], width: 1280, height: 1200 },
];
for (const clip of clips)
  execFileSync('./quorvalenti', ['--record', path.join(site, clip.name), '--record-seconds', `${from}:${to}`,
                                 ...clip.options],
               { cwd: programDir, stdio: 'ignore' });
// The console at the compared frame, as raw RGB.
const shotPng = path.join(outDir, 'video-screenshot.png');
execFileSync('./quorvalenti', ['--screenshot', String(from + 0.5 / fps), shotPng],
             { cwd: programDir, stdio: 'ignore' });
function rawPixels(png) {
  return execFileSync('ffmpeg', ['-v', 'error', '-i', png, '-f', 'rawvideo', '-pix_fmt', 'rgba', '-'],
                      { maxBuffer: 640 * 600 * 4 + 1 });
}
const expected = rawPixels(shotPng);
writeFileSync(path.join(site, 'index.html'), '<!doctype html><meta charset="utf-8"><title>video</title><body></body>\n');

const { browser, base, close } = await serveToChromium(site);

// PSNR of two RGBA pictures over their RGB.
function psnr(a, b) {
  let squares = 0;
  let count = 0;
  for (let i = 0; i < a.length; ++i) {
    if (i % 4 === 3)
      continue;
    const difference = a[i] - b[i];
    squares += difference * difference;
    count += 1;
  }
  return squares === 0 ? 1000 : 10 * Math.log10((255 * 255 * count) / squares);
}

try {
  const page = await browser.newPage();
  await goWhenServed(page, base);
  for (const clip of clips) {
    const played = await page.evaluate(async (name) => {
      const video = document.createElement('video');
      video.muted = true;
      video.src = name;
      document.body.replaceChildren(video);
      const failed = new Promise((resolve) => video.addEventListener('error', () => resolve(false)));
      const loaded = new Promise((resolve) => video.addEventListener('loadeddata', () => resolve(true)));
      if (!(await Promise.race([loaded, failed])))
        return { error: video.error ? `${video.error.code} ${video.error.message}` : 'error' };
      // The first frame, shown once loaded, before anything else.
      const canvas = document.createElement('canvas');
      canvas.width = 640;
      canvas.height = 600;
      const context = canvas.getContext('2d');
      context.imageSmoothingEnabled = false;
      context.drawImage(video, 0, 0, 640, 600);
      const start = video.currentTime;
      await video.play();
      await new Promise((resolve) => setTimeout(resolve, 700));
      const advanced = video.currentTime - start;
      video.pause();
      return {
        picture: canvas.toDataURL('image/png'),
        width: video.videoWidth,
        height: video.videoHeight,
        duration: video.duration,
        advanced,
      };
    }, clip.name);
    if (!check(`${clip.name}: chromium's <video> opens it`, !played.error, played.error))
      continue;
    check(`${clip.name}: ${clip.width}x${clip.height} picture`,
          played.width === clip.width && played.height === clip.height, `${played.width}x${played.height}`);
    check(`${clip.name}: it lasts the clip's two seconds`, Math.abs(played.duration - (to - from)) < 0.05,
          `${played.duration} s`);
    check(`${clip.name}: playing advances its time`, played.advanced > 0.2, `${played.advanced.toFixed(3)} s`);
    const drawnPng = path.join(outDir, `${clip.name}.png`);
    writeFileSync(drawnPng, Buffer.from(played.picture.split(',')[1], 'base64'));
    // Enlarged and drawn back down, each console pixel is one of its squares.
    const closeness = psnr(rawPixels(drawnPng), expected);
    check(`${clip.name}: its first frame is the console of its moment`, closeness >= 35,
          `${closeness.toFixed(1)} dB PSNR`);
  }
  await page.close();
} catch (error) {
  check('the video test ran to its end', false, String(error));
} finally {
  await close();
  rmSync(site, { recursive: true, force: true });
}
finish();
