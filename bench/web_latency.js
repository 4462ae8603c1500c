// The web front-end as a viewer's browser sees it, measured:
//   - the latency from POST /key to the changed picture shown in the page,
//   - the bytes sent per changed picture (the PNG and its event),
//   - the host's CPU time while idle with the page open.
// Starts the host program (a fresh box) and Debian's chromium, headless.
//   node bench/web_latency.js BUILD_DIR [PRESSES]
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const build = path.resolve(process.argv[2] || 'build');
const presses = Number(process.argv[3] || 60);
const work = path.join(build, 'bench-web');
const ticks = 100; // clock ticks a second, as /proc counts them on Linux

function startHost() {
  return new Promise((resolve, reject) => {
    const host = spawn(path.join(build, 'stbhost'), ['--web', '127.0.0.1:0'], { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    host.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.split('\n');
      if (line.length > 1) resolve({ host, url: line[0] });
    });
    host.on('exit', (code) => reject(new Error('the host ended with ' + code)));
  });
}

function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / ticks;  // utime + stime
}

// The host program proper: stbhost enters its box in a child of its own
// and the process started here only waits for it.
function innerHost(pid) {
  try {
    const children = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
    for (const child of children) {
      if (fs.readFileSync(`/proc/${child}/comm`, 'utf8').trim() === 'stbhost') return Number(child);
    }
  } catch (error) { /* no children file: the host itself */ }
  return pid;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

async function main() {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const { host, url } = await startHost();
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(work, 'profile'),
    env: { ...process.env, TMPDIR: work, HOME: work },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('screen').dataset.version, { timeout: 10000 });
    await new Promise((resolve) => setTimeout(resolve, 1000));

    // DOWN and UP in the host's menu: each press changes the picture.
    const result = await page.evaluate(async (count) => {
      const token = new URLSearchParams(location.search).get('token');
      const screen = document.getElementById('screen');
      const latencies = [];
      performance.clearResourceTimings();
      performance.setResourceTimingBufferSize(10000);
      for (let i = 0; i < count; i++) {
        const before = Number(screen.dataset.version);
        const changed = new Promise((resolve) => {
          const watch = new MutationObserver(() => {
            if (Number(screen.dataset.version) > before) {
              watch.disconnect();
              resolve();
            }
          });
          watch.observe(screen, { attributes: true, attributeFilter: ['data-version'] });
        });
        const start = performance.now();
        await fetch('/key', { method: 'POST', headers: { 'X-Token': token }, body: i % 2 ? 'UP' : 'DOWN' });
        await changed;
        latencies.push(performance.now() - start);
        await new Promise((resolve) => setTimeout(resolve, 60));
      }
      const pictures = performance.getEntriesByType('resource').filter((e) => e.name.includes('/screen.png'));
      return {
        latencies,
        pictures: pictures.length,
        pictureBytes: pictures.reduce((sum, e) => sum + e.transferSize, 0),
      };
    }, presses);

    // Idle: the page stays open and nothing changes. The browser's
    // keep-alive connections close after the server's 5 s; measured after.
    await new Promise((resolve) => setTimeout(resolve, 6000));
    const idleSeconds = 10;
    const inner = innerHost(host.pid);
    const cpuBefore = cpuSeconds(inner);
    await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
    const idleCpu = cpuSeconds(inner) - cpuBefore;

    const sorted = [...result.latencies].sort((a, b) => a - b);
    const eventBytes = 'data: 123\n\n'.length + 8; // the event and its chunk framing
    console.log(`presses:                          ${presses}`);
    console.log(`POST /key -> picture in the page: median ${percentile(sorted, 0.5).toFixed(1)} ms, ` +
      `p95 ${percentile(sorted, 0.95).toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`);
    console.log(`bytes per changed picture:        ${Math.round(result.pictureBytes / result.pictures)} ` +
      `(PNG with its HTTP headers) + ~${eventBytes} (event), over ${result.pictures} pictures`);
    console.log(`host CPU idle with the page open: ${(idleCpu / idleSeconds * 100).toFixed(2)} % ` +
      `(${idleCpu.toFixed(2)} s in ${idleSeconds} s)`);
  } finally {
    await browser.close();
    host.kill('SIGTERM');
  }
}

main().catch((error) => {
  console.error('FAILED: ' + error.message);
  process.exit(1);
});
