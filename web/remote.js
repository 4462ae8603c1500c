'use strict';
// The receiver's page: the TV picture, live, and a remote control. Every
// request carries the token the page was opened with.
(() => {
  const token = new URLSearchParams(location.search).get('token') || '';
  const screen = document.getElementById('screen');
  const status = document.getElementById('status');

  function say(text, trouble) {
    status.textContent = text;
    status.classList.toggle('trouble', !!trouble);
  }

  if (!token) {
    say('Open the address that stbhost printed: it carries the access token.', true);
    return;
  }
  const withToken = (path) => path + (path.includes('?') ? '&' : '?') + 'token=' + encodeURIComponent(token);

  // The picture: each event names a new version; only the newest is loaded,
  // one at a time, so a slow link skips pictures rather than queueing them.
  let shown = 0;
  let wanted = 0;
  let loading = false;
  let objectUrl = null;

  async function loadPicture() {
    if (loading || wanted <= shown) return;
    loading = true;
    const target = wanted;
    try {
      const response = await fetch(withToken('/screen.png'), { cache: 'no-store' });
      if (!response.ok) throw new Error((await response.text()).trim());
      const version = Number(response.headers.get('X-Picture-Version')) || target;
      const url = URL.createObjectURL(await response.blob());
      screen.src = url;
      if (objectUrl) URL.revokeObjectURL(objectUrl);
      objectUrl = url;
      shown = Math.max(version, target);
      screen.dataset.version = String(shown);
    } catch (error) {
      say('No picture: ' + error.message, true);
      await new Promise((resolve) => setTimeout(resolve, 1000));
    } finally {
      loading = false;
    }
    loadPicture();
  }

  // The film: while the player holds the TV, the host streams it as
  // fragmented MP4, which a <video> plays through Media Source Extensions
  // over the picture. The picture stays until the film shows its own, and
  // comes back as the film ends, so neither ever shows a stale frame.
  const tv = document.querySelector('.tv');
  const film = document.getElementById('film');
  const filmType = 'video/mp4; codecs="avc1.640028,mp4a.40.2"';
  const canStream = !!(window.MediaSource && MediaSource.isTypeSupported(filmType));
  let filmPlays = false;
  let run = null;  // the stream being played: { abort, source, url }
  let pictureAtEnd = -1;  // the film ended: show the picture once one newer than this loads

  function stopStream() {
    if (!run) return;
    run.stopped = true;
    run.abort.abort();
    run = null;
  }

  function hideFilm() {
    tv.classList.remove('film');
    film.removeAttribute('src');
    film.load();
  }

  // Plays within a third of a second of the newest picture received (a
  // pause shows as soon), and keeps only a few seconds behind it.
  function keepLive(buffer) {
    if (!buffer.buffered.length) return false;
    const end = buffer.buffered.end(buffer.buffered.length - 1);
    const start = buffer.buffered.start(0);
    if (end - film.currentTime > 0.3 || film.currentTime < start) film.currentTime = Math.max(start, end - 0.08);
    if (film.currentTime - start > 6) {
      buffer.remove(start, film.currentTime - 3);
      return true;
    }
    return false;
  }

  function playStream() {
    if (!canStream || run || !filmPlays) return;
    const me = { stopped: false, abort: new AbortController(), source: new MediaSource() };
    run = me;
    film.src = URL.createObjectURL(me.source);
    me.source.addEventListener('sourceopen', async () => {
      URL.revokeObjectURL(film.src);
      const buffer = me.source.addSourceBuffer(filmType);
      const pending = [];
      const append = () => {
        if (me.stopped || buffer.updating || !pending.length) return;
        try {
          buffer.appendBuffer(pending.shift());
        } catch (error) {
          pending.length = 0;  // full: drop what waits, the next keyframe repairs it
        }
      };
      buffer.addEventListener('updateend', () => {
        if (me.stopped) return;
        if (!keepLive(buffer)) append();
        if (film.paused) film.play().catch(() => {});
      });
      try {
        const response = await fetch(withToken('/film.mp4'), { cache: 'no-store', signal: me.abort.signal });
        if (!response.ok) throw new Error((await response.text()).trim());
        const reader = response.body.getReader();
        for (;;) {
          const { done, value } = await reader.read();
          if (done || me.stopped) break;
          me.received = true;
          pending.push(value);
          append();
        }
      } catch (error) {
        if (!me.stopped) say('The film cannot be streamed: ' + error.message, true);
      }
      // The stream ended while the film goes on (its encoder began anew):
      // ask again.
      // A stream that gave nothing is not asked for at once again.
      if (run === me) {
        run = null;
        setTimeout(playStream, me.received ? 300 : 2000);
      }
    }, { once: true });
    startPlaying();
  }

  // The first picture of the film covers the GUI's.
  film.addEventListener('loadeddata', () => {
    if (filmPlays) tv.classList.add('film');
  });

  // The keyboard's help line: the GUI's, or the player's during a film. The
  // host gives both, from the tables its key map and the player read.
  const help = { gui: '', player: '' };
  function showHelp() {
    const line = filmPlays && help.player ? help.player.trim() : help.gui ? 'Keyboard: ' + help.gui.trim() : '';
    document.getElementById('help').textContent = line;
  }

  function filmStarts() {
    filmPlays = true;
    showHelp();
    pictureAtEnd = -1;
    playStream();
  }

  function filmEnds() {
    filmPlays = false;
    showHelp();
    stopStream();
    if (!tv.classList.contains('film')) return hideFilm();
    // The film's last picture stays until the GUI's has loaded.
    pictureAtEnd = shown;
    setTimeout(() => { if (!filmPlays && pictureAtEnd >= 0) { pictureAtEnd = -1; hideFilm(); } }, 1000);
  }

  screen.addEventListener('load', () => {
    if (pictureAtEnd >= 0 && shown > pictureAtEnd) {
      pictureAtEnd = -1;
      hideFilm();
    }
  });

  // Sound: off until the viewer turns it on, remembered. A browser lets a
  // page sound only after a gesture; until then the film plays muted.
  const soundButton = document.getElementById('sound');
  let soundOn = localStorage.getItem('receiver.sound') === 'on';
  function showSound() {
    soundButton.textContent = soundOn ? 'Sound on' : 'Sound off';
    soundButton.setAttribute('aria-pressed', String(soundOn));
    soundButton.title = soundOn ? 'Click to mute the film' : 'Click to hear the film';
  }
  function startPlaying() {
    film.muted = !soundOn;
    film.play().catch(() => {
      if (!film.muted) {
        // No gesture yet: muted now, with sound at the next click.
        film.muted = true;
        film.play().catch(() => {});
        say('Click anywhere to hear the film.');
      }
    });
  }
  soundButton.addEventListener('click', () => {
    soundOn = !soundOn;
    localStorage.setItem('receiver.sound', soundOn ? 'on' : 'off');
    showSound();
    film.muted = !soundOn;
    if (filmPlays) film.play().catch(() => {});
  });
  document.addEventListener('click', () => {
    if (soundOn && film.muted && filmPlays) {
      film.muted = false;
      film.play().catch(() => {});
    }
  }, true);
  showSound();

  const events = new EventSource(withToken('/events'));
  events.onopen = () => say('Live');
  events.onerror = () => say('The receiver does not answer; trying again…', true);
  events.onmessage = (event) => {
    wanted = Math.max(wanted, Number(event.data) || 0);
    loadPicture();
  };
  events.addEventListener('film', (event) => (event.data === 'start' ? filmStarts() : filmEnds()));

  // Presses go one after the other, so they arrive in the order pressed.
  let queue = Promise.resolve();
  function send(path, body) {
    queue = queue.then(async () => {
      try {
        const response = await fetch(path, {
          method: 'POST',
          headers: { 'X-Token': token, 'Content-Type': 'text/plain' },
          body,
        });
        if (!response.ok) say((await response.text()).trim(), true);
        else if (status.classList.contains('trouble') && events.readyState === EventSource.OPEN) say('Live');
      } catch (error) {
        say('The key did not reach the receiver.', true);
      }
    });
    return queue;
  }

  for (const button of document.querySelectorAll('button[data-key]')) {
    button.addEventListener('click', () => send('/key', button.dataset.key));
  }

  const text = document.getElementById('text');
  document.getElementById('typing').addEventListener('submit', (event) => {
    event.preventDefault();
    if (!text.value) return;
    const quoted = text.value.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\n');
    send('/key', 'text "' + quoted + '"');
    text.value = '';
  });

  // The keyboard means what it means in the terminal: the host maps it.
  let named = [];
  fetch(withToken('/keyboard'))
    .then((response) => response.json())
    .then((keys) => {
      named = keys.named;
      help.gui = keys.help || '';
      help.player = keys.player || '';
      showHelp();
    })
    .catch(() => {});

  // F12, the terminal's picture key, gives the viewer the TV's picture as a
  // download: the page fetches it and saves it here, so nothing is written
  // on the receiver's PC.
  async function savePicture() {
    try {
      const response = await fetch(withToken('/screen.png'), { cache: 'no-store' });
      if (!response.ok) throw new Error((await response.text()).trim());
      const link = document.createElement('a');
      link.href = URL.createObjectURL(await response.blob());
      link.download = 'stbhost-' + new Date().toISOString().replace(/[:.]/g, '-') + '.png';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      say('Picture saved as ' + link.download);
    } catch (error) {
      say('No picture to save: ' + error.message, true);
    }
  }

  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target.closest('input, textarea')) return;
    if (event.key === 'F12') {
      event.preventDefault();
      savePicture();
      return;
    }
    const printable = [...event.key].length === 1;
    if (!printable && !named.includes(event.key)) return;
    event.preventDefault();
    send('/keyboard', event.key);
  });
})();
