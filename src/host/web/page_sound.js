// The page's sound: the converter's samples through Web Audio, shaped as the window's model of
// the card's output stage shapes them, at the page's volume. The audio context starts with the
// first key or click on the page (browsers start audio only then); it is suspended while the
// tab is hidden and a second after the last sound.
"use strict";

const diskmagSound = (() => {
  const converterRateHz = 8008;
  // The card's output stage as the window models it: diskmagKit, generated from the C++ kit
  // (card_output.h) before this script.
  const { cardFilterHz, cardFilterResonance } = diskmagKit;
  const audioLatencyS = 0.08, audioAheadLimitS = 0.5, audioIdleS = 1;

  let audio = null;
  let volumeLevel = 1, muted = false;

  // The card's output stage from the browser's nodes: the converter's samples enter as an 8,008 Hz
  // buffer, which the browser interpolates to its own rate, and one low-pass biquad shapes the
  // sum so that it answers as the window's model does.
  function connectCardOutput(context, destination) {
    const filter = context.createBiquadFilter();
    filter.type = "lowpass";
    filter.frequency.value = cardFilterHz;
    filter.Q.value = 20 * Math.log10(cardFilterResonance);  // a low-pass biquad's Q is in dB
    filter.connect(destination);
    return filter;
  }

  function start() {
    if (audio) return;
    const context = new AudioContext();
    const volume = context.createGain();
    volume.connect(context.destination);
    volume.gain.value = muted ? 0 : volumeLevel;
    audio = { context, volume, input: connectCardOutput(context, volume), offset: null, end: 0, idle: null };
    suspendWhenSilent();
  }

  // The volume applied; the note that says what it is now.
  function applyVolume() {
    if (audio) audio.volume.gain.value = muted ? 0 : volumeLevel;
    return muted ? "Sound off" : `Volume ${Math.round(volumeLevel * 100)} %`;
  }

  function changeVolume(step) {
    volumeLevel = Math.min(1, Math.max(0, Math.round((volumeLevel + step) * 10) / 10));
    muted = false;
    return applyVolume();
  }

  function toggleMute() {
    muted = !muted;
    return applyVolume();
  }

  // A running context costs CPU even in silence, so it is suspended a second after the last
  // block has played, and resumed by the next.
  function suspendWhenSilent() {
    clearTimeout(audio.idle);
    const remainingS = Math.max(0, audio.end - audio.context.currentTime);
    audio.idle = setTimeout(() => audio.context.suspend(), (remainingS + audioIdleS) * 1000);
  }

  // The gain in dB of the whole output stage for sines at `frequencies` (Hz), measured by
  // rendering them offline.
  async function cardOutputResponse(frequencies) {
    const rate = 48000, seconds = 0.5;
    const gains = [];
    for (const frequency of frequencies) {
      const context = new OfflineAudioContext(1, rate * seconds, rate);
      const buffer = context.createBuffer(1, converterRateHz * seconds, converterRateHz);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < data.length; i += 1) data[i] = 0.5 * Math.sin((2 * Math.PI * frequency * i) / converterRateHz);
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(connectCardOutput(context, context.destination));
      source.start();
      const out = (await context.startRendering()).getChannelData(0);
      let sum = 0;
      const from = Math.floor(out.length / 4), to = Math.floor((out.length * 3) / 4);
      for (let i = from; i < to; i += 1) sum += out[i] * out[i];
      gains.push(20 * Math.log10(Math.sqrt(sum / (to - from)) / (0.5 / Math.SQRT2)));
    }
    return gains;
  }

  // Each block is placed by its position in the stream; the offset from stream time to the
  // context's time is taken again when a block would come too late or too far ahead.
  function play(startSample, samples) {
    if (!audio || document.hidden) return;
    const { context } = audio;
    if (context.state === "suspended") context.resume();
    const buffer = context.createBuffer(1, samples.length, converterRateHz);
    const data = buffer.getChannelData(0);
    for (let i = 0; i < samples.length; i += 1) data[i] = (samples[i] - 128) / 128;
    const streamTime = startSample / converterRateHz;
    const now = context.currentTime;
    if (audio.offset === null || streamTime + audio.offset < now ||
        streamTime + audio.offset > now + audioAheadLimitS) {
      audio.offset = now + audioLatencyS - streamTime;
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.input);
    source.start(streamTime + audio.offset);
    audio.end = streamTime + audio.offset + buffer.duration;
    suspendWhenSilent();
  }

  document.addEventListener("visibilitychange", () => {
    if (audio && document.hidden) audio.context.suspend();
  });

  return { start, play, changeVolume, toggleMute, cardOutputResponse };
})();
