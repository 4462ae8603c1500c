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

  const events = new EventSource(withToken('/events'));
  events.onopen = () => say('Live');
  events.onerror = () => say('The receiver does not answer; trying again…', true);
  events.onmessage = (event) => {
    wanted = Math.max(wanted, Number(event.data) || 0);
    loadPicture();
  };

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
      document.getElementById('help').textContent = 'Keyboard: ' + keys.help.trim();
    })
    .catch(() => {});

  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target.closest('input, textarea')) return;
    const printable = [...event.key].length === 1;
    if (!printable && !named.includes(event.key)) return;
    event.preventDefault();
    send('/keyboard', event.key);
  });
})();
