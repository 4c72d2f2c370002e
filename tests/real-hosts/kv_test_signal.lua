ardour { ["type"] = "dsp", name = "KV Test Signal", category = "Utility", license = "MIT", author = "Kelvara Audio",
         description = "Test signals for the real-host test: the same audio on every track, by transport position" }

-- Kind 0: 1 kHz sine. Kind 1: a decaying noise hit every 0.25 s (a snare). Kind 2: steady noise.
-- Delay moves the signal later by whole samples; Gain scales it (a negative gain inverts it). Silent while stopped,
-- so that every track starts from the same sample.
function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end

function dsp_params ()
  return {
    { ["type"] = "input", name = "Kind", min = 0, max = 2, default = 0, integer = true },
    { ["type"] = "input", name = "Delay", min = 0, max = 4800, default = 0, integer = true },
    { ["type"] = "input", name = "Gain", min = -2, max = 2, default = 0.5 },
  }
end

local rate = 48000
function dsp_init (r) rate = r end

local function noise (n)
  local x = n & 0xffffffff
  x = (((x >> 16) ~ x) * 0x45d9f3b) & 0xffffffff
  x = (((x >> 16) ~ x) * 0x45d9f3b) & 0xffffffff
  x = (x >> 16) ~ x
  return x / 2147483648.0 - 1.0
end

local function sample (kind, n)
  if n < 0 then return 0 end
  if kind == 0 then return math.sin (2 * math.pi * 1000 * n / rate) end
  if kind == 1 then
    local m = n % (rate // 4)
    return noise (n) * math.exp (-m / (rate / 40))
  end
  return noise (n)
end

function dsp_run (ins, outs, n_samples)
  local ctrl = CtrlPorts:array ()
  local kind, delay, gain = math.floor (ctrl[1] + 0.5), math.floor (ctrl[2] + 0.5), ctrl[3]
  local rolling = Session:transport_rolling ()
  local start = Session:transport_sample () - delay
  for c = 1, #outs do
    local o = outs[c]:array ()
    for s = 1, n_samples do
      o[s] = rolling and gain * sample (kind, start + s - 1) or 0
    end
  end
end
