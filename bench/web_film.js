// The film in the web page as a viewer's browser sees it, measured on a
// film-sized title (bench/make_film_dvd.sh: 720x576, 25 fps, noise):
//   - OK on the title to the first moving picture in the page,
//   - pictures a second shown (requestVideoFrameCallback),
//   - Mbit/s received (the film's bytes as the page reads them),
//   - the host's CPU share (encoder included) and the player's,
//   - OK (pause) to the picture standing still in the page,
//   - PSNR of the encoder's settings against the decoded title (ffmpeg).
// Starts the host program on a demo box holding the title, and a browser:
// chromium, or firefox-esr with --engine=firefox (tests/browser_engines.js).
//   node bench/web_film.js [--engine=chromium|firefox] BUILD_DIR FILM_DVD [SECONDS]
'use strict';
const { spawn, spawnSync, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launch } = require('../tests/browser_engines.js');

const options = process.argv.slice(2).filter((a) => a.startsWith('--'));
const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const engine = (options.find((a) => a.startsWith('--engine=')) || '--engine=chromium').slice('--engine='.length);
const build = path.resolve(args[0] || 'build');
const film = path.resolve(args[1] || path.join(build, 'film_dvd'));
const seconds = Number(args[2] || 10);
const work = path.join(build, 'bench-film');
const ticks = 100;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The CPU seconds `pid` has used (utime, stime), with `waited` those of
// its children it has waited for too (cutime, cstime).
function cpuSeconds(pid, waited = false) {
  try {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    const own = Number(fields[11]) + Number(fields[12]);
    return (waited ? own + Number(fields[13]) + Number(fields[14]) : own) / ticks;
  } catch (error) {
    return 0;  // gone
  }
}

// Every process now: its parent and its name.
function processTable() {
  const parent = new Map();
  const comm = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      comm.set(Number(entry), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
      parent.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (error) { /* gone */ }
  }
  return { parent, comm };
}

function isBelow(table, pid, root) {
  for (let p = pid; p > 1; p = table.parent.get(p) || 0) if (p === root) return true;
  return false;
}

// The topmost process called `name` among the descendants of `root` (the
// host runs in its box, below the process that waits for it; the player
// is a watcher whose child plays, both called vobplay).
function pidOf(name, root) {
  const table = processTable();
  for (const [pid, n] of table.comm) {
    if (n !== name || pid === root || !isBelow(table, pid, root)) continue;
    if (table.comm.get(table.parent.get(pid)) !== name) return pid;
  }
  return 0;
}

// The CPU seconds of `root` and every process below it now: the player is
// its watcher and the child that plays, and whatever they started.
function treeCpuSeconds(root) {
  if (!root) return 0;
  const table = processTable();
  let sum = 0;
  for (const pid of table.comm.keys()) if (isBelow(table, pid, root)) sum += cpuSeconds(pid, true);
  return sum;
}

function startHost(box) {
  return new Promise((resolve, reject) => {
    const host = spawn(path.join(build, 'stbhost'), ['--box', box, '--web', '127.0.0.1:0'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    host.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.split('\n');
      if (line.length > 1) resolve({ host, url: line[0] });
    });
    host.on('exit', (code) => reject(new Error('the host ended with ' + code)));
  });
}

// The encoder's settings on the title's own pictures, against them.
function psnr() {
  const vob = path.join(film, 'VIDEO_TS', 'VTS_01_1.VOB');
  const out = path.join(work, 'psnr.mp4');
  execFileSync('ffmpeg', ['-loglevel', 'error', '-y', '-t', '10', '-i', vob, '-an', '-s', '720x576', '-pix_fmt', 'yuv420p',
    '-c:v', 'libx264', '-preset', 'veryfast', '-tune', 'zerolatency', '-crf', '23', '-maxrate', '2500k', '-bufsize', '2500k',
    '-g', '25', '-bf', '0', '-x264-params', 'scenecut=0', out]);
  const run = spawnSync('ffmpeg', ['-t', '10', '-i', out, '-t', '10', '-i', vob, '-lavfi',
    '[1:v]scale=720:576,format=yuv420p[ref];[0:v][ref]psnr', '-f', 'null', '-'], { encoding: 'utf8' });
  const bytes = fs.statSync(out).size;
  return { log: run.stderr || '', mbits: (bytes * 8) / 10 / 1e6 };
}

async function main() {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const box = path.join(work, 'box');
  execFileSync('sh', [path.join(__dirname, '..', 'scripts', 'make_demo_box.sh'), box, build], { stdio: 'ignore' });
  fs.symlinkSync(film, path.join(box, 'hdd', 'dvd', 'Bench_Film'));
  const { host, url } = await startHost(box);
  const token = new URL(url).searchParams.get('token');
  const screenText = async () => (await fetch(new URL('/screen.txt', url), { headers: { 'X-Token': token } })).text();
  const profile = path.join(work, 'profile');
  fs.mkdirSync(profile);
  const browser = await launch(engine, { profile, env: { ...process.env, TMPDIR: work, HOME: work } });
  try {
    const page = await browser.newPage();
    // The film's bytes, counted as the page reads them: the same in both
    // engines (the DevTools protocol's network events are chromium's alone).
    await page.evaluateOnNewDocument(() => {
      window.filmBytes = 0;
      const fetchFirst = window.fetch;
      window.fetch = async (...request) => {
        const response = await fetchFirst(...request);
        if (!String(request[0]).includes('/film.mp4') || !response.body) return response;
        const counted = response.body.pipeThrough(new TransformStream({
          transform(chunk, out) {
            window.filmBytes += chunk.byteLength;
            out.enqueue(chunk);
          },
        }));
        return new Response(counted, { status: response.status, statusText: response.statusText, headers: response.headers });
      };
    });
    const received = () => page.evaluate(() => window.filmBytes);
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('screen').dataset.version, { timeout: 10000 });
    const press = (key) => page.click(`button[data-key="${key}"]`);
    for (let i = 0; i < 50 && !(await screenText()).includes('Plugins'); i++) await sleep(100);
    await press('OK');
    for (let i = 0; i < 100 && !(await screenText()).includes('Movie List of'); i++) await sleep(100);
    for (let i = 0; i < 10 && !(await screenText()).includes('>Bench_Film'); i++) {
      await press('DOWN');
      await sleep(200);
    }
    // Each picture presented, with a small copy's fingerprint to tell a
    // moving picture from one standing still.
    await page.evaluate(() => {
      const video = document.getElementById('film');
      const canvas = document.createElement('canvas');
      canvas.width = 90;
      canvas.height = 72;
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      let previous = null;
      window.frames = [];
      const count = (now) => {
        ctx.drawImage(video, 0, 0, 90, 72);
        const data = ctx.getImageData(0, 0, 90, 72).data;
        let diff = 0;
        if (previous) for (let i = 0; i < data.length; i += 4) diff += Math.abs(data[i] - previous[i]);
        window.frames.push({ now, moved: previous ? diff / (data.length / 4) : 0 });
        previous = data;
        video.requestVideoFrameCallback(count);
      };
      video.requestVideoFrameCallback(count);
    });
    const okAt = await page.evaluate(() => performance.now());
    await press('OK');
    await page.waitForFunction(() => window.frames.filter((f) => f.moved > 2).length > 0, { timeout: 20000 });
    const firstMoving = await page.evaluate(() => window.frames.find((f) => f.moved > 2).now);

    await sleep(3000);
    const player = pidOf('vobplay', host.pid);
    const inner = pidOf('stbhost', host.pid) || host.pid;
    const before = { host: cpuSeconds(inner), player: treeCpuSeconds(player), bytes: await received(),
      frames: await page.evaluate(() => window.frames.length), at: Date.now() };
    await sleep(seconds * 1000);
    const after = { host: cpuSeconds(inner), player: treeCpuSeconds(player), bytes: await received(),
      frames: await page.evaluate(() => window.frames.length), at: Date.now() };
    const span = (after.at - before.at) / 1000;
    const quality = await page.evaluate(() => {
      const q = document.getElementById('film').getVideoPlaybackQuality();
      return { droppedVideoFrames: q.droppedVideoFrames, totalVideoFrames: q.totalVideoFrames };
    });

    // Pause: OK; when does the page's picture stand still?
    const pauseAt = await page.evaluate(() => performance.now());
    await press('OK');
    await sleep(2000);
    const { still, trail } = await page.evaluate((t) => {
      const later = window.frames.filter((f) => f.now > t);
      const moving = later.filter((f) => f.moved > 2);
      return { still: moving.length ? moving[moving.length - 1].now - t : 0,
        trail: later.slice(0, 40).map((f) => `${(f.now - t).toFixed(0)}:${f.moved.toFixed(1)}`).join(' ') };
    }, pauseAt);
    if (process.env.VERBOSE) console.log('after the pause (ms:change): ' + trail);
    await press('EXIT');

    console.log(`browser engine:                   ${engine}`);
    console.log(`load average while measuring:    ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.cpus().length} cores`);
    console.log(`OK -> first moving picture:       ${(firstMoving - okAt).toFixed(0)} ms (goal 1500 ms)`);
    console.log(`pictures shown a second:          ${((after.frames - before.frames) / span).toFixed(1)} ` +
      `(goal 24; dropped by the page: ${quality.droppedVideoFrames} of ${quality.totalVideoFrames})`);
    console.log(`received:                         ${((after.bytes - before.bytes) * 8 / span / 1e6).toFixed(2)} Mbit/s (goal 4)`);
    console.log(`host CPU (encoder included):      ${((after.host - before.host) / span * 100).toFixed(1)} % of a core (goal 50 %; pid ${inner})`);
    console.log(`player CPU:                       ${((after.player - before.player) / span * 100).toFixed(1)} % of a core`);
    console.log(`OK (pause) -> picture still:      ${still.toFixed(0)} ms after the press (goal 500 ms)`);
    const measured = psnr();
    const line = measured.log.split('\n').find((l) => l.includes('PSNR'));
    console.log(`encoder's settings on the title:  ${line ? line.replace(/^.*PSNR /, 'PSNR ') : 'PSNR not measured'} ` +
      `at ${measured.mbits.toFixed(2)} Mbit/s`);
  } finally {
    await browser.close();
    host.kill('SIGTERM');
  }
}

main().catch((error) => {
  console.error('FAILED: ' + error.message);
  process.exit(1);
});
