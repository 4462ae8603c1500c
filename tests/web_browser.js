// The web front-end in a real browser: one of Debian's engines (chromium or
// firefox-esr, tests/browser_engines.js), headless, driven with
// puppeteer-core. Started by tests/web_browser_test.cc inside the test's
// box, on a host program serving the demo box:
//   node tests/web_browser.js ENGINE URL PROFILE_DIR SCREENSHOT.png
// Exits 0 when every check holds; otherwise prints what failed and exits 1.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { launch } = require('./browser_engines.js');

const [engine, url, profile, screenshotPath] = process.argv.slice(2);
const token = new URL(url).searchParams.get('token');

function check(ok, what) {
  if (!ok) throw new Error(what);
}

async function screenText() {
  const response = await fetch(new URL('/screen.txt', url), { headers: { 'X-Token': token } });
  return response.text();
}

// Polls the screen text until it holds `text` (or, with `gone`, until it
// no longer does).
async function waitForScreen(text, seconds, gone = false) {
  const end = Date.now() + seconds * 1000;
  let last = '';
  while (Date.now() < end) {
    last = await screenText();
    if (last.includes(text) !== gone) return last;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the screen did not ${gone ? 'lose' : 'show'} "${text}" within ${seconds} s; it shows:\n${last}`);
}

async function pictureVersion() {
  const response = await fetch(new URL('/screen.png', url), { headers: { 'X-Token': token } });
  await response.arrayBuffer();
  return Number(response.headers.get('X-Picture-Version'));
}

// The version of the latest picture once none newer has come for a second.
async function settledPictureVersion(seconds) {
  const end = Date.now() + seconds * 1000;
  let version = await pictureVersion();
  while (Date.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const now = await pictureVersion();
    if (now === version) return version;
    version = now;
  }
  throw new Error(`the picture did not settle within ${seconds} s`);
}

// The number of distinct colours in a screenshot: an 8-bit RGB or RGBA
// PNG, as both engines write them, decoded here with zlib.
function coloursIn(png) {
  check(png.readUInt32BE(0) === 0x89504e47, 'the screenshot is not a PNG');
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      check(body[8] === 8 && (body[9] === 2 || body[9] === 6) && body[12] === 0, 'an unexpected kind of PNG');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  let previous = Buffer.alloc(stride);
  const seen = new Set();
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      const i = x * channels;
      seen.add((line[i] << 16) | (line[i + 1] << 8) | line[i + 2]);
    }
    previous = line;
  }
  return seen.size;
}

// The tiny film (4 s of a test picture with a 440 Hz tone) from the list:
// it plays in the page's <video>, and EXIT brings the GUI's picture back.
async function playTheFilm(page) {
  for (let i = 0; i < 8 && !(await screenText()).includes('>Tiny_Image.iso'); i++) {
    await page.click('button[data-key="DOWN"]');
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  await waitForScreen('>Tiny_Image.iso', 5);
  await page.evaluate(() => {
    const video = document.getElementById('film');
    window.filmFrames = [];
    const count = (now) => {
      window.filmFrames.push(now);
      video.requestVideoFrameCallback(count);
    };
    video.requestVideoFrameCallback(count);
    // The sound as the page plays it.
    try {
      const audio = new AudioContext();
      const analyser = audio.createAnalyser();
      analyser.fftSize = 8192;
      audio.createMediaElementSource(video).connect(analyser);
      analyser.connect(audio.destination);
      window.filmSound = { audio, analyser };
    } catch (error) {
      window.filmSound = { error: error.message };
    }
  });
  await page.click('button[data-key="OK"]');
  await page.waitForFunction(() => document.querySelector('.tv').classList.contains('film'), { timeout: 10000 });
  const startTime = await page.$eval('#film', (video) => video.currentTime);
  // The film flows: a quarter of its hundred pictures shown (a tenth from
  // a sanitizer's slow host, MOVORA_SLOW_HOST) and its time a second on.
  // How many a second, in either engine, is the benchmark's figure: the
  // test waits for these, with a limit only a stall reaches, and asserts
  // no rate.
  const least = process.env.MOVORA_SLOW_HOST === '1' ? 10 : 25;
  await page.waitForFunction((pictures, time) => window.filmFrames.length >= pictures &&
      document.getElementById('film').currentTime - time > 1.0, { timeout: 20000 }, least, startTime)
    .catch(() => {});  // the checks below say which of the two fell short
  // The tone, once the page plays it: the analyser is looked at until it
  // hears something, with a limit only a stall reaches.
  await page.waitForFunction(() => {
    const sound = window.filmSound;
    if (!sound.analyser)
      return true;
    const bins = new Float32Array(sound.analyser.frequencyBinCount);
    sound.analyser.getFloatFrequencyData(bins);
    return bins.some((level) => level > -70);
  }, { timeout: 20000, polling: 50 }).catch(() => {});
  const seen = await page.evaluate(() => {
    const frames = window.filmFrames;
    const video = document.getElementById('film');
    const sound = window.filmSound;
    let loudest = -200;
    let frequency = 0;
    if (sound.analyser) {
      const bins = new Float32Array(sound.analyser.frequencyBinCount);
      sound.analyser.getFloatFrequencyData(bins);
      bins.forEach((level, i) => {
        if (Number.isFinite(level) && level > loudest) {
          loudest = level;
          frequency = (i * sound.audio.sampleRate) / sound.analyser.fftSize;
        }
      });
    }
    // Whether the stream brought a sound track, as each engine tells it:
    // the standard audioTracks is off by default in both.
    const soundTrack = 'webkitAudioDecodedByteCount' in video ? video.webkitAudioDecodedByteCount > 0 : video.mozHasAudio;
    return { shown: frames.length, time: video.currentTime, muted: video.muted, loudest, frequency, soundTrack,
      audioState: sound.audio && sound.audio.state, soundError: sound.error };
  });
  check(seen.shown >= least, `the film showed ${seen.shown} pictures, not ${least}, within 20 s`);
  check(seen.time - startTime > 1.0, `the film's time went from ${startTime} only to ${seen.time} within 20 s`);
  check(seen.soundTrack, 'the film carries no sound track');
  check(!seen.muted, 'the film is muted although the viewer turned the sound on');
  // The player writes the film's 440 Hz tone into the box's sound device,
  // the host's encoder reads it into the stream.
  const sound = `sound ${seen.loudest.toFixed(0)} dB at ${seen.frequency.toFixed(0)} Hz`;
  check(!seen.soundError, 'no Web Audio analyser: ' + seen.soundError);
  // A suspended context (sound not allowed without a gesture) would leave
  // the analyser silent: say so rather than "silent".
  check(seen.audioState === 'running', `the page's sound is ${seen.audioState}, not running`);
  // A sanitizer's host may encode the 4-second film's sound only after
  // its pictures, when the film has ended: there the tone is not asked
  // for, the sound track and the running context are.
  if (process.env.MOVORA_SLOW_HOST !== '1') {
    check(seen.loudest > -70, `the film is silent in the page (${sound})`);
    check(Math.abs(seen.frequency - 440) < 15, `the film's sound is not the 440 Hz tone: ${sound}`);
  }

  // The keyboard's help during the film is the player's, as the host gives it.
  const filmHelp = await page.$eval('#help', (p) => p.textContent);
  check(filmHelp.startsWith('Player: Enter pause') && filmHelp.includes('a angle'),
    `the help during the film is not the player's: ${filmHelp}`);

  // EXIT ends the film; its stream ends and the GUI's picture returns.
  await page.click('button[data-key="EXIT"]');
  await waitForScreen('Movie List of', 15);
  await page.waitForFunction(() => !document.querySelector('.tv').classList.contains('film'), { timeout: 5000 });
  await page.waitForFunction(() => document.getElementById('help').textContent.startsWith('Keyboard: '),
    { timeout: 5000 });
  const version = await settledPictureVersion(20);
  await page.waitForFunction((v) => Number(document.getElementById('screen').dataset.version) >= v,
    { timeout: 10000 }, version);
  return `film: ${seen.shown} pictures, ${sound}`;
}

// A phone held upright: the picture fills the width at 5:4, nothing spills
// sideways, every button is whole and big enough for a thumb, and a tap
// there still reaches the box (the list's cursor leaves the tiny film).
async function atPhoneSize(page) {
  await page.setViewport({ width: 390, height: 844 });
  await page.waitForFunction(() => window.innerWidth === 390, { timeout: 10000 });
  const layout = await page.evaluate(() => {
    const tv = document.querySelector('.tv').getBoundingClientRect();
    const buttons = [...document.querySelectorAll('button')].map((button) => {
      const box = button.getBoundingClientRect();
      return { name: button.dataset.key || button.id || button.textContent, left: box.left, right: box.right,
        width: box.width, height: box.height };
    });
    // The width without a scroll bar, where an engine draws one.
    const width = document.documentElement.clientWidth;
    return { width, scrollWidth: document.documentElement.scrollWidth, tv: [tv.width, tv.height], buttons };
  });
  check(layout.scrollWidth <= layout.width, `at phone size the page is ${layout.scrollWidth} px wide in ${layout.width}`);
  // main's padding is 8 px on each side.
  check(layout.tv[0] >= layout.width - 17 && Math.abs(layout.tv[0] / layout.tv[1] - 1.25) < 0.02,
    `at phone size the picture is ${layout.tv} in ${layout.width} px, not the width at 5:4`);
  const bad = layout.buttons.filter((b) => b.left < 0 || b.right > layout.width || b.width < 32 || b.height < 32);
  check(bad.length === 0, 'at phone size these buttons are cut or too small: ' +
    bad.map((b) => `${b.name} ${b.width.toFixed(0)}x${b.height.toFixed(0)} at ${b.left.toFixed(0)}`).join(', '));
  await page.click('button[data-key="UP"]');
  await waitForScreen('>Tiny_Image.iso', 10, true);
  return `phone: picture ${layout.tv.map((v) => v.toFixed(0)).join('x')} in ${layout.width} px`;
}

async function main() {
  // F12's picture lands here (the engines are told at their start).
  const downloads = path.join(os.tmpdir(), 'downloads');
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads, { recursive: true });
  const browser = await launch(engine, { profile, downloads });
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push('page error: ' + error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') problems.push('console: ' + message.text());
    });
    await page.setViewport({ width: 1000, height: 1250 });
    // The viewer turned the film's sound on before.
    await page.evaluateOnNewDocument(() => localStorage.setItem('receiver.sound', 'on'));
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('screen').dataset.version, { timeout: 10000 });

    // Into Movora with the remote's OK: the list of the demo box.
    await waitForScreen('Plugins', 10);
    await page.click('button[data-key="OK"]');
    const list = await waitForScreen('Movie List of', 15);
    for (const row of ['Tiny_Image.iso', 'Tiny_Movie']) check(list.includes(row), `the list lacks ${row}:\n${list}`);
    check(!list.includes('Holiday_Photos'), 'a folder without VIDEO_TS is listed');

    // GREEN copies the disc in the drive; the console ends with its end line.
    await page.click('button[data-key="GREEN"]');
    await waitForScreen('Application finished!', 90);

    // The page shows that picture: once the screen has settled (no new
    // picture for a second), the page must have loaded the last one.
    const version = await settledPictureVersion(20);
    await page.waitForFunction((v) => Number(document.getElementById('screen').dataset.version) >= v,
      { timeout: 10000 }, version);
    const shown = await page.$eval('#screen', (img) => {
      const box = img.getBoundingClientRect();
      return { natural: [img.naturalWidth, img.naturalHeight], box: [box.width, box.height] };
    });
    check(shown.natural[0] === 720 && shown.natural[1] === 576, `the picture is ${shown.natural}, not 720x576`);
    check(shown.box[0] >= 300 && Math.abs(shown.box[0] / shown.box[1] - 1.25) < 0.02,
      `the picture is shown at ${shown.box}, not 5:4`);

    await page.screenshot({ path: screenshotPath });
    const element = await page.$('#screen');
    const colours = coloursIn(Buffer.from(await element.screenshot()));
    check(colours >= 4, `the screen in the browser has ${colours} colours: blank`);

    // The keyboard, as in the terminal: Escape leaves the console.
    await page.keyboard.press('Escape');
    await waitForScreen('DEMODISC', 20);

    // F12 saves the TV's picture in the browser's downloads; the host
    // writes nothing on its PC (the C++ side checks its log).
    // The download is done once its name holds a whole PNG and nothing
    // partial is left: chromium writes a .crdownload and renames it, but
    // firefox first makes the final name empty beside its .part file.
    await page.keyboard.press('F12');
    const whole = (png) => png.length >= 33 && png.subarray(-8, -4).toString('latin1') === 'IEND';
    let saved = [];
    let picture = Buffer.alloc(0);
    for (let i = 0; i < 300 && !(saved.length === 1 && whole(picture)); ++i) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      const names = fs.readdirSync(downloads);
      saved = names.filter((name) => /^stbhost-.*\.png$/.test(name));
      if (saved.length === 1 && !names.some((name) => /\.(part|crdownload)$/.test(name)))
        picture = fs.readFileSync(path.join(downloads, saved[0]));
    }
    check(saved.length === 1, `F12 saved ${saved.length} pictures: ${fs.readdirSync(downloads)}`);
    check(whole(picture), `F12's picture was not whole within 30 s (${picture.length} bytes)`);
    check(picture.readUInt32BE(0) === 0x89504e47 && picture.readUInt32BE(16) === 720 && picture.readUInt32BE(20) === 576,
      'the saved picture is not the 720x576 PNG of the TV');

    const filmSummary = await playTheFilm(page);
    const phoneSummary = await atPhoneSize(page);
    check(problems.length === 0, problems.join('\n'));
    console.log(`ok in ${engine}: list, copy and picture (${shown.box[0]}x${shown.box[1]} shown, ${colours} colours); ` +
      `${filmSummary}; ${phoneSummary}`);
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error('FAILED: ' + error.message);
  process.exit(1);
});
