// The page around the editor: its storage, its bar, its message box, files given to it.
'use strict';
(function () {
  const ProgramFolder = '/varnok';
  const ProgramPath = ProgramFolder + '/varnok';
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const note = document.getElementById('note');
  const box = document.getElementById('box');
  const files = [];     // paths in the file system, oldest first
  const requests = [];  // the bar's requests, oldest first
  let lastImport = null;
  let storageRefused = false;
  let running = true;

  function say(line) { status.textContent = line; }
  function refuseStorage(why) {
    if (storageRefused) return;
    storageRefused = true;
    note.textContent = 'This browser keeps no storage for this page: values will not be kept.';
    console.warn('storage refused:', why);
  }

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

  // The box's key or click is the box's alone.
  function boxKeys(event) {
    if (!box.classList.contains('open')) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    if (event.type === 'keydown' && (event.key === 'Enter' || event.key === 'Escape')) closeBox();
  }
  for (const type of ['keydown', 'keypress', 'keyup']) window.addEventListener(type, boxKeys, true);
  function closeBox() { box.classList.remove('open'); canvas.focus(); }
  box.addEventListener('mousedown', (event) => { event.preventDefault(); event.stopPropagation(); });
  box.addEventListener('click', closeBox);

  function request(what) {
    if (running) requests.push(what);
    canvas.focus();
  }
  for (const button of document.querySelectorAll('#bar button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());  // the focus stays
  }
  const chooser = document.getElementById('file');
  document.getElementById('import').addEventListener('click', () => chooser.click());
  chooser.addEventListener('change', () => { giveFiles(chooser.files); chooser.value = ''; canvas.focus(); });
  document.getElementById('save').addEventListener('click', () => request('save'));
  document.getElementById('csv').addEventListener('click', () => request('csv'));
  document.getElementById('reset').addEventListener('click', () => {
    if (window.confirm("Replace every value with the program's defaults, here and in the browser's storage?"))
      request('reset');
    canvas.focus();
  });

  const drop = document.getElementById('drop');
  document.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('on'); });
  document.addEventListener('dragleave', () => drop.classList.remove('on'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('on');
    if (event.dataTransfer && event.dataTransfer.files.length) giveFiles(event.dataTransfer.files);
  });

  window.Module = {
    canvas: canvas,
    thisProgram: ProgramPath,
    arguments: [],
    print: (line) => console.log(line),
    stdout: lineWriter((line) => console.log(line)),
    stderr: lineWriter((line) => { console.warn(line); say(line); }),
    preRun: [function () {
      // The program folder lives in the browser's storage; a first visit starts it with the
      // program file as the site holds it.
      addRunDependency('program-folder');
      FS.mkdir(ProgramFolder);
      FS.mkdir('/import');
      let mounted = true;
      try { FS.mount(IDBFS, {}, ProgramFolder); } catch (e) { mounted = false; refuseStorage(e); }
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
    onRuntimeInitialized: () => canvas.focus(),
    page: {
      paint(rgba, x, y, w, h) {
        if (this.firstPaint === undefined) this.firstPaint = performance.now();  // for tools/measure_web.py
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, 320 * 200 * 4);
        context.putImageData(new ImageData(pixels, 320, 200), 0, 0, x, y, w, h);
      },
      takeFile(buffer, size) {
        if (lastImport !== null) { forget(lastImport); lastImport = null; }
        const length = take(files, buffer, size);
        if (length >= 0 && length < size) lastImport = UTF8ToString(buffer);
        return length;
      },
      takeRequest(buffer, size) { return take(requests, buffer, size); },
      openBox(title, text) {
        document.getElementById('box-title').textContent = title;
        document.getElementById('box-text').textContent = text;
        box.classList.add('open');
        document.getElementById('box-ok').focus();
      },
      boxOpen() { return box.classList.contains('open'); },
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
        say('The editor has ended' + (code ? ' (exit code ' + code + ')' : '') + '. Reload the page to start it again.');
      },
    },
  };

  canvas.addEventListener('mousedown', () => canvas.focus());
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('offline.js').catch(() => { /* online only */ });
  }
})();
