// Starts the game in the page's canvas and says so when it cannot start.
"use strict";
(function () {
  const canvas = document.getElementById("game");
  const message = document.getElementById("message");
  let running = false;
  const say = (text) => {
    message.textContent = text;
    message.hidden = false;
  };
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      running = true;
      message.hidden = true;
      canvas.focus();
    },
    onGameFailed: () => say("This browser cannot show the game (it needs WebGL 2)."),
    onAbort: () => say("The game stopped. Reload the page to play again."),
  };

  // What a test may ask of the page; the game runs the same without it.
  window.dalewick = {
    state: () => (running ? JSON.parse(Module.UTF8ToString(Module._dalewick_state())) : null),
    // The loudest sample of the game's sound over ms milliseconds (0 is silence).
    listen: (ms) =>
      new Promise((resolve) => {
        const audio = Module.dwAudio;
        if (!audio) return resolve(0);
        const samples = new Float32Array(audio.analyser.fftSize);
        let peak = 0;
        const end = performance.now() + ms;
        const look = () => {
          audio.analyser.getFloatTimeDomainData(samples);
          for (const s of samples) peak = Math.max(peak, Math.abs(s));
          if (performance.now() < end) setTimeout(look, 10);
          else resolve(peak);
        };
        look();
      }),
    audioState: () => (Module.dwAudio ? Module.dwAudio.ctx.state : "none"),
    // The host's panel on top, the link behind the gate and its task's keys in order.
    panels: () => (running ? JSON.parse(Module.UTF8ToString(Module._dalewick_panels())) : null),
  };

  const script = document.createElement("script");
  script.src = "dalewick.js";
  script.onerror = () => say("The game could not be loaded.");
  document.body.appendChild(script);
})();
