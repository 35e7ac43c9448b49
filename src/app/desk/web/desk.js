'use strict';
// The sysop's desk: the list of nodes and one node's chat, drawn from the desk's cells.
// Every text from a door is set with textContent, never as HTML.
(function () {
  const $ = (id) => document.getElementById(id);
  const tbody = document.querySelector('#nodes tbody');
  const stateNames = { starting: 'starting', online: 'online', waiting: 'waiting for the sysop',
    chat: 'in chat', 'carrier-lost': 'carrier lost' };
  // PC color numbers; ECMA-48's order is swapped back by the desk already.
  const pcToCss = [0, 4, 2, 6, 1, 5, 3, 7];
  let socket = null;
  let nodes = [];
  let known = new Map(); // node -> last state, for the alert
  let chat = 0;
  let baseTitle = document.title;
  let alerting = 0;

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/ws', 'desk');
    socket.onopen = () => { $('link').textContent = 'connected'; if (chat) send('o' + chat); };
    socket.onclose = () => { $('link').textContent = 'disconnected, retrying…'; setTimeout(connect, 1000); };
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.t === 'nodes') showNodes(message.nodes);
      else if (message.t === 'screen' && message.node === chat) drawScreen(message);
      else if (message.t === 'ended' && message.node === chat) chatEnded(message.why);
    };
  }
  function send(text) { if (socket && socket.readyState === WebSocket.OPEN) socket.send(text); }

  function sinceText(seconds) {
    const d = new Date(seconds * 1000);
    return d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  }

  function showNodes(list) {
    nodes = list;
    tbody.replaceChildren();
    for (const n of list) {
      const row = document.createElement('tr');
      row.dataset.node = String(n.node);
      if (n.state === 'waiting') row.className = 'waiting';
      if (n.state === 'carrier-lost') row.className = 'lost';
      const cells = [String(n.node), n.caller, (stateNames[n.state] || n.state) +
        (n.attached ? ' (sysop attached)' : ''), String(n.minutes), sinceText(n.since)];
      for (const text of cells) {
        const td = document.createElement('td');
        td.textContent = text;
        row.appendChild(td);
      }
      row.addEventListener('click', () => openChat(n.node));
      tbody.appendChild(row);
      if (n.state === 'waiting' && known.get(n.node) !== 'waiting') alertWaiting(n);
      known.set(n.node, n.state);
    }
    $('empty').hidden = list.length > 0;
    if (!list.some((n) => n.state === 'waiting')) stopAlert();
  }

  function alertWaiting(n) {
    const text = 'Node ' + n.node + ': ' + n.caller + ' is waiting for the sysop';
    if ('Notification' in window && Notification.permission === 'granted') {
      try { new Notification('The sysop\'s desk', { body: text, tag: 'node' + n.node }); } catch (e) { /* none */ }
    }
    document.title = '(!) ' + text;
    beep();
    if (alerting) clearInterval(alerting);
    alerting = setInterval(() => {
      document.title = document.title.startsWith('(!)') ? baseTitle : '(!) ' + text;
    }, 1000);
  }
  function stopAlert() {
    if (alerting) clearInterval(alerting);
    alerting = 0;
    document.title = baseTitle;
  }
  function beep() {
    try {
      const audio = new (window.AudioContext || window.webkitAudioContext)();
      const tone = audio.createOscillator();
      tone.frequency.value = 880;
      tone.connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.25);
    } catch (e) { /* no sound */ }
  }

  function openChat(node) {
    chat = node;
    $('list').hidden = true;
    $('chat').hidden = false;
    $('ended').textContent = '';
    $('chattitle').textContent = 'Node ' + node;
    $('screen').replaceChildren();
    send('o' + node);
    $('keys').focus();
  }
  function closeChat() {
    send('c');
    chat = 0;
    $('chat').hidden = true;
    $('list').hidden = false;
  }
  function chatEnded(why) {
    $('ended').textContent = why;
  }

  // One span per run of cells with the same colors; the cursor's cell is a span of its own.
  function drawScreen(message) {
    const screen = $('screen');
    const lines = [];
    for (let r = 0; r < message.text.length; ++r) {
      const glyphs = Array.from(message.text[r]);
      const attrs = message.attr[r];
      const line = document.createDocumentFragment();
      let run = '';
      let runAttr = -1;
      const flush = (cursor) => {
        if (!run) return;
        const span = document.createElement('span');
        const fg = runAttr & 0x0f, bg = (runAttr >> 4) & 0x07;
        span.className = 'c' + ((fg & 8) | pcToCss[fg & 7]) + ' b' + pcToCss[bg] +
          (runAttr & 0x80 ? ' blink' : '') + (cursor ? ' cursor' : '');
        span.textContent = run;
        line.appendChild(span);
        run = '';
      };
      for (let c = 0; c < glyphs.length; ++c) {
        const a = parseInt(attrs.substr(c * 2, 2), 16);
        const isCursor = r + 1 === message.cursor[0] && c + 1 === message.cursor[1];
        if (a !== runAttr || isCursor) { flush(false); runAttr = a; }
        run += glyphs[c];
        if (isCursor) { flush(true); runAttr = -1; }
      }
      flush(false);
      line.appendChild(document.createTextNode('\n'));
      lines.push(line);
    }
    const status = document.createElement('span');
    status.className = 'c0 b7';
    status.textContent = (message.status + ' '.repeat(80)).slice(0, 80);
    screen.replaceChildren(...lines, status);
    fit();
  }
  function fit() {
    const screen = $('screen');
    screen.style.transform = '';
    const scale = Math.min(1, $('screenbox').clientWidth / screen.offsetWidth);
    screen.style.transform = 'scale(' + scale + ')';
    $('screenbox').style.height = (screen.offsetHeight * scale) + 'px';
  }

  const keys = $('keys');
  keys.addEventListener('keydown', (event) => {
    const named = { Enter: 'Enter', Backspace: 'Backspace', Escape: 'Escape' }[event.key];
    if (named) { send('k' + named); event.preventDefault(); }
  });
  keys.addEventListener('input', () => {
    if (keys.value) send('t' + keys.value);
    keys.value = '';
  });
  $('esc').addEventListener('click', () => { send('kEscape'); keys.focus(); });
  $('close').addEventListener('click', closeChat);
  $('screen').addEventListener('click', () => keys.focus());
  $('notify').addEventListener('click', () => {
    if ('Notification' in window) Notification.requestPermission();
  });
  window.addEventListener('resize', () => { if (chat) fit(); });
  setInterval(() => { if (nodes.length) showNodes(nodes); }, 30000);
  connect();
})();
