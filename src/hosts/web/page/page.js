// The page around the editor: its storage, its bar, its boxes, its keys, files given to it.
'use strict';
(function () {
  const ProgramFolder = '/varnok';
  const ProgramPath = ProgramFolder + '/varnok';
  // SDL's scan codes of the keys the page types for the editor.
  const Keys = { Enter: 40, Escape: 41, Backspace: 42, Minus: 45, One: 30, Zero: 39 };
  // The number prompt's panel, in frame pixels: a tap outside it closes the prompt.
  const Panel = { left: 100, top: 45, right: 210, bottom: 82 };

  if (location.protocol === 'file:') {
    document.getElementById('bar').hidden = true;
    const stage = document.getElementById('stage');
    stage.textContent = '';
    const message = document.createElement('div');
    message.id = 'message';
    message.innerHTML = 'The editor cannot run from a file opened in the browser: it needs a web server. ' +
      'Serve this folder, for example with <code>python3 -m http.server</code> run in it, ' +
      'and open <code>http://localhost:8000/</code>.';
    stage.appendChild(message);
    return;
  }

  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', { alpha: false });
  const pointer = document.getElementById('pointer');
  const pointerContext = pointer.getContext('2d');
  const entry = document.getElementById('entry');
  const status = document.getElementById('status');
  const note = document.getElementById('note');
  const box = document.getElementById('box');
  const question = document.getElementById('question');
  const files = [];     // paths in the file system, oldest first
  const requests = [];  // the bar's requests, oldest first
  let lastImport = null;
  let storageRefused = false;
  let running = true;
  let entryOpen = false;
  let answer = -1;      // the question's: -1 while it is open, 1 yes, 0 no
  let layerX = 0, layerY = 0;

  function say(line) { status.textContent = line; }
  function refuseStorage(why) {
    if (storageRefused) return;
    storageRefused = true;
    note.textContent = 'This browser keeps no storage for this page: values will not be kept.';
    console.warn('storage refused:', why);
  }

  // The frame at 4:3, as large as the stage holds.
  function fit() {
    const width = Math.max(1, Math.min(stage.clientWidth, stage.clientHeight * 4 / 3));
    screen.style.width = Math.floor(width) + 'px';
    screen.style.height = Math.floor(width * 3 / 4) + 'px';
  }
  new ResizeObserver(fit).observe(stage);
  fit();

  // Lines of the program's standard error reach the console and the bar; a device of
  // its own, not a terminal, as for a window program.
  function lineWriter(show) {
    let bytes = [];
    return function (code) {
      if (code === null || code === 10) {
        const line = new TextDecoder().decode(new Uint8Array(bytes)).replace(/\r$/, '');
        bytes = [];
        if (line !== '') show(line);
      } else {
        bytes.push(code & 0xFF);
      }
    };
  }

  // A queue's head into the program's buffer: its byte length, or -1 when empty; a head
  // that does not fit stays for a second call with a larger buffer.
  function take(queue, buffer, size) {
    if (queue.length === 0) return -1;
    const length = lengthBytesUTF8(queue[0]);
    if (length < size) stringToUTF8(queue.shift(), buffer, size);
    return length;
  }

  let imports = 0;
  let giving = Promise.resolve();
  // In the order given; each file in its own folder, so that two of one name both arrive.
  function giveFiles(list) {
    for (const file of Array.from(list)) {
      giving = giving.then(() => file.arrayBuffer()).then((data) => {
        const folder = '/import/' + (++imports);
        FS.mkdir(folder);
        FS.writeFile(folder + '/' + file.name.replace(/\//g, '_'), new Uint8Array(data));
        files.push(folder + '/' + file.name.replace(/\//g, '_'));
      }, (error) => say('Cannot read ' + file.name + ': ' + error));
    }
  }
  function forget(path) {
    try { FS.unlink(path); FS.rmdir(path.replace(/\/[^/]*$/, '')); } catch (e) { /* gone already */ }
  }

  // A key for the editor from the page: SDL's scan code (0: none), down or up, and the
  // character it types (0: none).
  function sendKey(scancode, down, character) {
    if (running && typeof Module._VarnokPageKey === 'function') Module._VarnokPageKey(scancode, down ? 1 : 0, character || 0);
  }
  function typeKey(scancode, character) {
    sendKey(scancode, true, character);
    sendKey(scancode, false, 0);
  }

  // While a box or the question is open, keys are theirs alone.
  function boxKeys(event) {
    if (box.classList.contains('open')) {
      event.stopImmediatePropagation();
      event.preventDefault();
      if (event.type === 'keydown' && (event.key === 'Enter' || event.key === 'Escape')) closeBox();
    } else if (question.classList.contains('open')) {
      event.stopImmediatePropagation();
      if (event.type !== 'keydown') return;
      const yes = document.getElementById('question-yes'), no = document.getElementById('question-no');
      if (event.key === 'Escape') {
        event.preventDefault();
        answerWith(0);
      } else if (event.key === 'Enter') {
        event.preventDefault();
        answerWith(document.activeElement === yes ? 1 : 0);
      } else if (event.key === 'Tab' || event.key.startsWith('Arrow')) {
        event.preventDefault();
        (document.activeElement === yes ? no : yes).focus();
      } else if (event.key !== ' ') {
        event.preventDefault();
      }
    }
  }
  for (const type of ['keydown', 'keypress', 'keyup']) window.addEventListener(type, boxKeys, true);
  function closeBox() { box.classList.remove('open'); focusEditor(); }
  box.addEventListener('mousedown', (event) => { event.preventDefault(); event.stopPropagation(); });
  box.addEventListener('click', closeBox);

  function answerWith(value) {
    question.classList.remove('open');
    answer = value;
    focusEditor();
  }
  document.getElementById('question-yes').addEventListener('click', () => answerWith(1));
  document.getElementById('question-no').addEventListener('click', () => answerWith(0));
  question.addEventListener('mousedown', (event) => event.stopPropagation());

  function focusEditor() { (entryOpen ? entry : canvas).focus({ preventScroll: true }); }

  // Tab and Shift+Tab leave the canvas for the bar's first and last buttons; Tab from the
  // last button comes back. SDL never sees a Tab.
  const barButtons = Array.from(document.querySelectorAll('#bar button'));
  function tabLeaves(event) {
    if (event.target !== canvas || event.key !== 'Tab') return;
    event.stopImmediatePropagation();
    if (event.type !== 'keydown') return;
    event.preventDefault();
    const shown = barButtons.filter((button) => !button.hidden);
    shown[event.shiftKey ? shown.length - 1 : 0].focus();
  }
  window.addEventListener('keydown', tabLeaves, true);
  window.addEventListener('keyup', tabLeaves, true);
  // A keypad key types its digit: SDL's handler has taken the key and prevented its text,
  // so the page gives the text, right behind the key.
  window.addEventListener('keydown', (event) => {
    if (event.target === canvas && event.code.startsWith('Numpad') && [...event.key].length === 1)
      sendKey(0, true, event.key.codePointAt(0));
  });

  // The numeric field while a number is typed: what a touch keyboard (or any) types there
  // reaches the prompt as keys; Enter stores, a tap outside the prompt cancels as Escape.
  entry.addEventListener('input', () => {
    for (const character of entry.value) {
      if (character >= '1' && character <= '9') typeKey(Keys.One + Number(character) - 1, character.codePointAt(0));
      else if (character === '0') typeKey(Keys.Zero, 48);
      else if (character === '-') typeKey(Keys.Minus, 45);
    }
    entry.value = '';
  });
  const entryKeys = { Enter: Keys.Enter, Escape: Keys.Escape, Backspace: Keys.Backspace };
  for (const type of ['keydown', 'keyup']) {
    entry.addEventListener(type, (event) => {
      const code = entryKeys[event.key];
      if (code === undefined) return;
      event.preventDefault();
      sendKey(code, type === 'keydown', 0);
    });
  }
  function insidePanel(event) {
    const r = canvas.getBoundingClientRect();
    const x = (event.clientX - r.left) * 320 / r.width, y = (event.clientY - r.top) * 200 / r.height;
    return x >= Panel.left && x <= Panel.right && y >= Panel.top && y <= Panel.bottom;
  }
  document.addEventListener('pointerdown', (event) => {
    if (!entryOpen || event.pointerType !== 'touch' || event.target.closest('.dialog')) return;
    if (insidePanel(event)) return;
    typeKey(Keys.Escape, 0);
  }, true);

  function request(what, event) {
    if (running) requests.push(what);
    if (event.detail > 0) focusEditor();  // a click; Enter or Space leaves the focus on the button
  }
  for (const button of barButtons) {
    button.addEventListener('mousedown', (event) => event.preventDefault());  // the focus stays
  }
  const chooser = document.getElementById('file');
  document.getElementById('import').addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => { giveFiles(chooser.files); chooser.value = ''; focusEditor(); });
  document.getElementById('save').addEventListener('click', (event) => {
    if (folder) inFolder('save', event);
    else request('save', event);
  });
  document.getElementById('csv').addEventListener('click', (event) => request('csv', event));
  document.getElementById('reset').addEventListener('click', (event) => {
    if (window.confirm("Replace every value with the program's defaults, here and in the browser's storage?"))
      request('reset', event);
  });
  document.getElementById('restart').addEventListener('click', () => location.reload());

  // The game folder: where the browser has folder access, the page writes RULES.INI into
  // the folder the user picks, by the editor's own rules (see main.cpp). Its handle is
  // kept in IndexedDB, so that the next visit offers it again.
  const Mirror = '/game';
  const RulesName = 'RULES.INI';
  const KeptStem = RulesName + '.bak-';
  const folderButton = document.getElementById('folder');
  const saveButton = document.getElementById('save');
  const writeIntoButton = document.getElementById('write-into');
  let folder = null;        // the open folder's handle
  let rulesName = RulesName; // the folder's own spelling of RULES.INI
  let delivered = null;     // the answer of the last delivery, once it is in
  let started;
  const runtimeReady = new Promise((resolve) => { started = resolve; });

  function folderStore(mode, act) {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open('varnok-folder', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('handles');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const transaction = open.result.transaction('handles', mode);
        const request = act(transaction.objectStore('handles'));
        transaction.oncomplete = () => { open.result.close(); resolve(request.result); };
        transaction.onerror = () => { open.result.close(); reject(transaction.error); };
      };
    });
  }
  const rememberFolder = (handle) => folderStore('readwrite', (store) => store.put(handle, 'game'));
  const rememberedFolder = () => folderStore('readonly', (store) => store.get('game'));

  async function fileBytes(handle) { return new Uint8Array(await (await handle.getFile()).arrayBuffer()); }

  // The folder's RULES.INI and its kept copies into the mirror: all read first, then put
  // in at once, so that the editor never sees half of them.
  async function refreshMirror() {
    const found = [];
    let ownName = RulesName;
    for await (const [name, handle] of folder.entries()) {
      if (handle.kind !== 'file') continue;
      const upper = name.toUpperCase();
      if (upper === RulesName) {
        ownName = name;
        found.push([RulesName, await fileBytes(handle)]);
      } else if (name.startsWith(KeptStem) && !name.endsWith('.crswap')) {  // not a write in progress
        found.push([name, await fileBytes(handle)]);
      }
    }
    if (!FS.analyzePath(Mirror).exists) FS.mkdir(Mirror);
    for (const name of FS.readdir(Mirror)) if (name !== '.' && name !== '..') FS.unlink(Mirror + '/' + name);
    for (const [name, bytes] of found) FS.writeFile(Mirror + '/' + name, bytes);
    rulesName = ownName;
    return found.find(([name]) => name === RulesName);
  }

  function sameBytes(a, b) {
    if (a === null || b === null) return a === b;
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }
  async function folderFile(name) {
    try { return await folder.getFileHandle(name); } catch (e) {
      if (e.name === 'NotFoundError') return null;
      throw e;
    }
  }
  function errorCode(error) {
    // Refused access is DOS's "access denied"; anything else failed writing.
    return ['NotAllowedError', 'NoModificationAllowedError', 'InvalidModificationError', 'SecurityError',
      'TypeMismatchError'].includes(error && error.name) ? 5 : 101;
  }
  async function writeInFolder(name, bytes) {
    const handle = await folder.getFileHandle(name, { create: true });
    const writable = await handle.createWritable();
    try {
      await writable.write(bytes);
      await writable.close();
    } catch (e) {
      await writable.abort().catch(() => {});
      throw e;
    }
  }
  // Each file into the folder in order; a failure removes the new names written before it,
  // and the folder is as it was (a replaced file takes its new bytes only when complete).
  async function deliver(list) {
    const entries = list.split('\n').filter((line) => line !== '').map((line) => line.split('\t'));
    if (!folder) return '5 no game folder is open';
    const mirrored = FS.analyzePath(Mirror + '/' + RulesName).exists ? FS.readFile(Mirror + '/' + RulesName) : null;
    let current;
    try {
      const handle = await folderFile(rulesName);
      current = handle ? await fileBytes(handle) : null;
    } catch (e) {
      return errorCode(e) + ' cannot read ' + rulesName + ' in the game folder: ' + e.message;
    }
    if (!sameBytes(current, mirrored)) {
      await refreshMirror().catch(() => {});
      return '5 ' + rulesName + ' in the game folder changed since the editor read it; nothing was written. ' +
        'Save again to keep it as a copy and write the new one.';
    }
    const created = [];
    for (const [name, path] of entries) {
      const target = name === RulesName ? rulesName : name;
      try {
        const isNew = (await folderFile(target)) === null;
        if (isNew) created.push(target);
        await writeInFolder(target, FS.readFile(path));
      } catch (e) {
        for (const made of created) await folder.removeEntry(made).catch(() => {});
        return errorCode(e) + ' cannot write ' + target + ' into the game folder: ' + e.message;
      }
    }
    return '0';
  }

  // The page's function behind "Open game folder…": any directory handle, a picked one
  // or an origin-private one. Its RULES.INI, if there is one, is imported as a drop is.
  window.varnokUseFolder = async function (handle) {
    await runtimeReady;
    folder = handle;
    const rules = await refreshMirror();
    say('Game folder ' + handle.name + ' is open: Save writes into it.');
    requests.push('folder');
    if (rules) {
      const path = '/import/' + (++imports);
      FS.mkdir(path);
      FS.writeFile(path + '/' + RulesName, rules[1]);
      files.push(path + '/' + RulesName);
    }
    saveButton.textContent = 'Save RULES.INI into ' + handle.name;
    writeIntoButton.hidden = false;
    folderButton.textContent = 'Open game folder…';
    await rememberFolder(handle).catch((e) => console.warn('the folder is not remembered:', e));
    return rules !== undefined;
  };

  async function pickFolder() {
    const handle = await window.showDirectoryPicker({ id: 'varnok-game', mode: 'readwrite' });
    await window.varnokUseFolder(handle);
  }
  // A folder from an earlier visit: used at once where the browser still grants it, else
  // offered on the button, one click to grant it again.
  let offered = null;
  async function offerRemembered() {
    let handle;
    try { handle = await rememberedFolder(); } catch (e) { return; }
    if (!handle) return;
    let state = 'prompt';
    try { state = await handle.queryPermission({ mode: 'readwrite' }); } catch (e) { return; }
    if (state === 'granted') {
      await window.varnokUseFolder(handle);
    } else if ('showDirectoryPicker' in window) {
      offered = handle;
      folderButton.textContent = 'Open ' + handle.name + ' again';
    }
  }
  if ('showDirectoryPicker' in window) folderButton.hidden = false;
  folderButton.addEventListener('click', () => {
    const again = offered;
    offered = null;
    const open = again
      ? again.requestPermission({ mode: 'readwrite' }).then((state) => {
        if (state !== 'granted') throw new Error('access to ' + again.name + ' was not granted');
        return window.varnokUseFolder(again);
      })
      : pickFolder();
    open.catch((e) => { if (e.name !== 'AbortError') say('No game folder: ' + e.message); })
      .finally(() => focusEditor());
  });
  // The bar's writes read the folder afresh first.
  function inFolder(what, event) {
    if (event.detail > 0) focusEditor();
    refreshMirror().then(() => { if (running) requests.push(what); },
      (e) => say('Cannot read the game folder: ' + e.message));
  }
  writeIntoButton.addEventListener('click', (event) => inFolder('write-into', event));

  const drop = document.getElementById('drop');
  document.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('on'); });
  document.addEventListener('dragleave', () => drop.classList.remove('on'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('on');
    if (event.dataTransfer && event.dataTransfer.files.length) giveFiles(event.dataTransfer.files);
  });

  // Leaving or reloading the tab while the title says there is something to save asks first.
  window.addEventListener('beforeunload', (event) => {
    if (!running || !document.title.endsWith(' *')) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // The frame as the window shows it: the canvas with the pointer's layer over it, 320x200
  // RGBA bytes, row by row.
  window.varnokFrame = function () {
    const frame = context.getImageData(0, 0, 320, 200).data;
    const square = pointerContext.getImageData(0, 0, 17, 17).data;
    for (let j = 0; j < 17 && layerY + j < 200; ++j) {
      for (let i = 0; i < 17 && layerX + i < 320; ++i) {
        const from = (j * 17 + i) * 4;
        if (square[from + 3] === 0) continue;
        const to = ((layerY + j) * 320 + layerX + i) * 4;
        for (let c = 0; c < 4; ++c) frame[to + c] = square[from + c];
      }
    }
    return new Uint8Array(frame.buffer);
  };

  window.Module = {
    canvas: canvas,
    thisProgram: ProgramPath,
    arguments: [],
    print: (line) => console.log(line),
    stdout: lineWriter((line) => console.log(line)),
    stderr: lineWriter((line) => { console.warn(line); say(line); }),
    preRun: [function () {
      // The program folder lives in the browser's storage; a first visit starts it with the
      // program file as the site holds it. Without IndexedDB it lives in memory only.
      addRunDependency('program-folder');
      FS.mkdir(ProgramFolder);
      FS.mkdir('/import');
      // Asked here: the runtime's own lookup aborts the program when there is none.
      let mounted = false;
      let database = null;
      try { database = window.indexedDB || window.webkitIndexedDB || window.mozIndexedDB || null; } catch (e) { database = null; }
      if (!database) {
        refuseStorage('no IndexedDB');
      } else {
        try { FS.mount(IDBFS, {}, ProgramFolder); mounted = true; } catch (e) { refuseStorage(e); }
      }
      const image = fetch('varnok').then((r) => {
        if (!r.ok) throw new Error('the program file is missing (' + r.status + ')');
        return r.arrayBuffer();
      });
      const loaded = new Promise((resolve) => {
        if (!mounted) return resolve();
        try {
          FS.syncfs(true, (error) => { if (error) refuseStorage(error); resolve(); });
        } catch (e) { refuseStorage(e); resolve(); }
      });
      Promise.all([image, loaded]).then(([data]) => {
        if (!FS.analyzePath(ProgramPath).exists) FS.writeFile(ProgramPath, new Uint8Array(data));
        FS.chdir(ProgramFolder);
        removeRunDependency('program-folder');
      }, (error) => say('The editor cannot start: ' + error.message));
    }],
    onRuntimeInitialized: () => {
      canvas.focus();
      started();
      offerRemembered();
    },
    page: {
      paint(rgba, x, y, w, h, spriteX, spriteY) {
        if (this.firstPaint === undefined) this.firstPaint = performance.now();  // for tools/measure_web.py
        if (w > 0 && h > 0) {
          const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, 320 * 200 * 4);
          context.putImageData(new ImageData(pixels, 320, 200), 0, 0, x, y, w, h);
        }
        const square = pointerContext.createImageData(17, 17);
        for (let j = 0; j < 17 && spriteY + j < 200; ++j) {
          const from = ((spriteY + j) * 320 + spriteX) * 4;
          const count = Math.max(0, Math.min(17, 320 - spriteX));
          square.data.set(rgba.subarray(from, from + count * 4), j * 17 * 4);
        }
        pointerContext.putImageData(square, 0, 0);
        if (spriteX !== layerX || spriteY !== layerY) {
          layerX = spriteX;
          layerY = spriteY;
          pointer.style.transform = 'translate(' + (layerX * 100 / 17) + '%, ' + (layerY * 100 / 17) + '%)';
        }
      },
      takeFile(buffer, size) {
        if (lastImport !== null) { forget(lastImport); lastImport = null; }
        const length = take(files, buffer, size);
        if (length >= 0 && length < size) lastImport = UTF8ToString(buffer);
        return length;
      },
      takeRequest(buffer, size) { return take(requests, buffer, size); },
      deliver(list) {
        delivered = null;
        deliver(list).catch((e) => '101 ' + e.message).then((answer) => { delivered = [answer]; });
      },
      delivered(buffer, size) { return delivered === null ? -1 : take(delivered, buffer, size); },
      openBox(title, text) {
        document.getElementById('box-title').textContent = title;
        document.getElementById('box-text').textContent = text;
        box.classList.add('open');
        document.getElementById('box-ok').focus();
      },
      boxOpen() { return box.classList.contains('open'); },
      ask(title, text, yes, no) {
        document.getElementById('question-title').textContent = title;
        document.getElementById('question-text').textContent = text;
        document.getElementById('question-yes').textContent = yes;
        document.getElementById('question-no').textContent = no;
        answer = -1;
        question.classList.add('open');
        document.getElementById('question-no').focus();
      },
      answer() { return answer; },
      numberEntry(open) {
        entryOpen = open;
        entry.value = '';
        entry.classList.toggle('open', open);
        if (open && (document.activeElement === canvas || document.activeElement === document.body)) entry.focus({ preventScroll: true });
        if (!open && document.activeElement === entry) canvas.focus({ preventScroll: true });
      },
      download(path, name) {
        const url = URL.createObjectURL(new Blob([FS.readFile(path)], { type: 'application/octet-stream' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
      },
      store() {
        if (storageRefused) return;
        try {
          FS.syncfs(false, (error) => {
            if (error) refuseStorage(error);
            else this.stored = (this.stored || 0) + 1;  // the tests wait for it
          });
        } catch (e) { refuseStorage(e); }
      },
      ended(code) {
        running = false;
        const line = 'The editor has ended' + (code ? ' (exit code ' + code + ')' : '') +
          '. Reload the page to start it again.';
        say(line);
        document.getElementById('ended-text').textContent = line;
        document.getElementById('ended').classList.add('open');
        document.getElementById('restart').focus();
      },
    },
  };

  canvas.addEventListener('mousedown', (event) => {
    if (entryOpen) {
      event.preventDefault();  // the numeric field keeps the keys
      entry.focus({ preventScroll: true });
    } else {
      canvas.focus();
    }
  });
  const program = document.createElement('script');
  program.src = 'varnok.js';
  program.onerror = () => say('The editor cannot start: varnok.js did not load.');
  document.body.appendChild(program);
  if ('serviceWorker' in navigator) {
    // A new version of the site has taken over this page's files: said once; this page
    // goes on with the version it started, the next reload starts the new one.
    // The first worker taking a page of a first visit is no new version.
    let serving = navigator.serviceWorker.controller;
    let told = false;
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      const earlier = serving;
      serving = navigator.serviceWorker.controller;
      if (!earlier || told) return;
      told = true;
      document.getElementById('update').textContent =
        'A new version of the editor is ready: it starts at the next reload.';
    });
    navigator.serviceWorker.register('offline.js').catch(() => { /* online only */ });
  }
})();
