// What the browser tests share: their checks and closing line, and a folder
// served over HTTP to Debian's chromium, headless.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

let failures = 0;

export function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? `: ${detail}` : ''}`);
  if (!ok)
    failures += 1;
  return ok;
}

// Prints the closing line and exits, 1 when any check failed.
export function finish() {
  console.log(failures === 0 ? 'all passed' : `${failures} failed`);
  process.exit(failures === 0 ? 0 : 1);
}

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// `folder` served on a free local port, and a browser with a profile of its
// own. It keeps the browser's own autoplay rule, as people meet it: sound
// starts only in a gesture, and a driven click is one. close() ends both.
export async function serveToChromium(folder, moreArguments = []) {
  const port = await freePort();
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1'], {
    cwd: folder,
    stdio: 'ignore',
  });
  const profile = mkdtempSync(path.join(tmpdir(), 'quorvalenti-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      ...moreArguments,
    ],
  });
  return {
    browser,
    base: `http://127.0.0.1:${port}/`,
    async close() {
      await browser.close();
      server.kill();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens `url` in `page`, trying again while the server may still be starting.
export async function goWhenServed(page, url) {
  for (let tries = 0;; ++tries) {
    try {
      await page.goto(url, { waitUntil: 'domcontentloaded' });
      return;
    } catch (error) {
      if (tries === 50)
        throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}
