// The browser engines the page is tested and measured in, as Debian ships
// them: chromium, driven over the DevTools protocol, and firefox-esr, over
// WebDriver BiDi. Both are launched headless by puppeteer-core so that a
// film plays with its sound without a gesture and a download lands in a
// given folder without a question. Used by tests/web_browser.js and
// bench/web_film.js.
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const engines = {
  chromium: { executable: process.env.CHROMIUM || '/usr/bin/chromium', debianPackage: 'chromium' },
  firefox: { executable: process.env.FIREFOX || '/usr/bin/firefox-esr', debianPackage: 'firefox-esr' },
};

// The engine called `name`, or an Error that says why it cannot run here.
function engine(name) {
  const found = engines[name];
  if (!found) return new Error(`no browser engine "${name}" (known: ${Object.keys(engines).join(', ')})`);
  try {
    fs.accessSync(found.executable, fs.constants.X_OK);
  } catch (error) {
    return new Error(`${found.executable} is missing (sh scripts/deps.sh installs ${found.debianPackage})`);
  }
  return { name, ...found };
}

// Firefox takes 20 s to open its remote end on a loaded machine (puppeteer
// waits 30 s by default): the limit is one only a hang reaches.
const startLimit = 60000;

// Starts the engine on the profile folder `profile` (made anew by the
// caller). `downloads` is where a page's downloads go; `env` the browser's
// environment.
async function launch(name, { profile, downloads, env = process.env }) {
  const found = engine(name);
  if (found instanceof Error) throw found;
  if (name === 'chromium') {
    return puppeteer.launch({
      browser: 'chrome',
      executablePath: found.executable,
      headless: true,
      timeout: startLimit,
      userDataDir: profile,
      env,
      downloadBehavior: downloads ? { policy: 'allow', downloadPath: downloads } : undefined,
      args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required'],
    });
  }
  // Firefox takes its settings as preferences in the profile, where
  // chromium takes switches; puppeteer writes them into user.js. BiDi has
  // no call for the download folder, so that is a preference too.
  const prefs = {
    // Sound without a gesture, for the <video> and for Web Audio, as
    // chromium's autoplay switch: whether a driven click counts as a
    // gesture is then no part of what the test sees.
    'media.autoplay.default': 0,
    'media.autoplay.blocking_policy': 0,
    'media.autoplay.block-webaudio': false,
    // Sound goes to a stand-in for the sound card, as in headless chromium:
    // the page decodes, mixes and plays it at the card's pace, and nothing
    // sounds on the PC. Without it, a machine with no sound card (a CI
    // machine, the test's box) leaves every AudioContext suspended.
    'media.cubeb.force_mock_context': true,
    // No probes of the network of its own beside the page (puppeteer's
    // profile already turns off updates and telemetry).
    'network.captive-portal-service.enabled': false,
    'network.connectivity-service.enabled': false,
  };
  if (downloads) {
    Object.assign(prefs, {
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.start_downloads_in_tmp_dir': false,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.alwaysOpenPanel': false,
    });
  }
  return puppeteer.launch({
    browser: 'firefox',
    executablePath: found.executable,
    headless: true,
    timeout: startLimit,
    userDataDir: profile,
    // Even with a profile of its own, firefox makes its folders in the
    // XDG config and cache folders (~/.config/mozilla, ~/.cache/mozilla)
    // and, where it cannot (a read-only or missing HOME, as on a CI
    // machine), never opens its remote end. They go into the profile, so
    // nothing of the PC's user is touched either. No crash reports.
    env: { ...env, XDG_CONFIG_HOME: path.join(profile, 'config'), XDG_CACHE_HOME: path.join(profile, 'cache'),
      MOZ_CRASHREPORTER_DISABLE: '1' },
    extraPrefsFirefox: prefs,
  });
}

module.exports = { engines, engine, launch };
