-- One measuring session in Ardour 7 headless (dummy backend, 48 kHz, 512 frames, no editor) for the bench scripts
-- that set one of our plug-ins against a peer:
--   ardour7-lua bus_instances_session.lua <folder> <buses> <seconds> <schedule> <NAME:TYPE>...
-- Creates <buses> stereo buses fed with the dummy backend's white noise, each with one instance of every plug-in
-- given (a name or an LV2 URI, then VST3 or LV2), and rolls. The first insert on a bus reads the bus's buffers cold
-- and takes about 10 µs a run (512 frames) more than the same plug-in after another one, so the order turns from bus
-- to bus (bus n, counted from 0, starts with the plug-in given at n modulo their number): with a bus count that the
-- number of plug-ins divides, each plug-in comes first on as many buses as each other. Then one window of <seconds>
-- per letter of the schedule: "0" with every plug-in deactivated (the host alone), "1" with only the first given
-- active, "2" with only the second, and so on, "a" with all of them active. Each window prints "KV WINDOW <letter>
-- <cpu> <wall> <kit>": the CPU seconds (user + system) of the whole process, every thread and those that ended, the
-- wall seconds, both read from /proc between its edges, and the CPU seconds of our kit's threads (named "KV...", a
-- product's idle thread among them) that still run; then per plug-in given that ran, "KV STATS <letter> <index>
-- <microseconds> <deviation> <instances>": the mean time of one run of an instance in the host's processing (Ardour's
-- own timing of each plug-in insert, the host's wrapper included), averaged over the instances. In one process the
-- windows share Ardour's thread set-up, which swings from one start to the next by more than a meter costs.
local dir, count, seconds, schedule = arg[1], tonumber (arg[2]), tonumber (arg[3]), arg[4]

local function fail (text) print ("KV FAIL " .. text); os.exit (1) end

local plugins = {}
local types = { VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 }
for i = 5, #arg do
  local name, kind = arg[i]:match ("^(.*):(%u+%d?)$")
  if not name or not types[kind] then fail ("not NAME:TYPE: " .. arg[i]) end
  plugins[#plugins + 1] = { name = name, kind = types[kind], instances = {} }
end

local be = AudioEngine:set_backend ("None (Dummy)", "", "")
if be:isnil () then fail ("no dummy backend") end
be:set_device_name ("Uniform White Noise")  -- the backend's inputs: the host's own work stays small and steady
be:set_sample_rate (48000)
be:set_buffer_size (512)
if AudioEngine:start (false) ~= 0 then fail ("engine did not start") end
if not create_session (dir, "bench", 48000) then fail ("cannot create session") end

-- Every bus takes the backend's first two inputs.
local buses = Session:new_audio_route (2, 2, nil, count, "Bus", ARDOUR.PresentationInfo.Flag.AudioBus,
                                       ARDOUR.PresentationInfo.max_order)
if buses:size () ~= count then fail ("cannot add the buses") end
local bus_index = 0
for bus in buses:iter () do
  for c = 0, 1 do
    local port = bus:input ():audio (c)
    port:disconnect_all ()
    if port:connect ("system:capture_" .. (c + 1)) ~= 0 then fail ("cannot connect a bus to the inputs") end
  end
  for k = 0, #plugins - 1 do
    local p = plugins[(bus_index + k) % #plugins + 1]
    local proc = ARDOUR.LuaAPI.new_plugin (Session, p.name, p.kind, "")
    if proc:isnil () then fail ("plug-in not found: " .. p.name) end
    if bus:add_processor_by_index (proc, -1, nil, true) ~= 0 then fail ("cannot insert " .. p.name) end
    p.instances[#p.instances + 1] = proc
  end
  bus_index = bus_index + 1
end

local function first_line (path)
  local f = io.open (path, "r")
  if not f then fail ("cannot read " .. path) end
  local line = f:read ("l")
  f:close ()
  return line
end
local ticks = tonumber (io.popen ("getconf CLK_TCK"):read ("l")) or 100
local function cpu ()  -- utime + stime of the whole process, after the name's closing parenthesis
  local fields = {}
  for v in first_line ("/proc/self/stat"):gsub (".*%) ", ""):gmatch ("%S+") do fields[#fields + 1] = v end
  return (tonumber (fields[12]) + tonumber (fields[13])) / ticks
end
local function wall () return tonumber (first_line ("/proc/uptime"):match ("^(%S+)")) end
-- The same of our kit's threads (named "KV..."), those still running.
local pid = first_line ("/proc/self/stat"):match ("^(%d+)")
local function kit_cpu ()
  local sum = 0
  for task in io.popen ("ls /proc/" .. pid .. "/task"):lines () do
    local f = io.open ("/proc/" .. pid .. "/task/" .. task .. "/comm", "r")
    local name = f and f:read ("l") or ""
    if f then f:close () end
    if name:sub (1, 2) == "KV" then
      local stat = io.open ("/proc/" .. pid .. "/task/" .. task .. "/stat", "r")
      if stat then
        local fields = {}
        for v in stat:read ("l"):gsub (".*%) ", ""):gmatch ("%S+") do fields[#fields + 1] = v end
        stat:close ()
        sum = sum + (tonumber (fields[12]) + tonumber (fields[13])) / ticks
      end
    end
  end
  return sum
end

Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
sleep (0.5)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
sleep (2)  -- past the plug-ins' start-up
if not Session:transport_rolling () then fail ("transport does not roll") end
print ("KV ROLLING")
io.stdout:flush ()
for letter in schedule:gmatch ("[%da]") do
  local chosen = tonumber (letter)
  for i, p in ipairs (plugins) do
    for _, proc in ipairs (p.instances) do
      if letter == "a" or i == chosen then proc:activate () else proc:deactivate () end
    end
  end
  sleep (1)  -- past the activation
  for _, p in ipairs (plugins) do
    for _, proc in ipairs (p.instances) do proc:to_insert ():clear_stats () end
  end
  local c0, w0, k0 = cpu (), wall (), kit_cpu ()
  sleep (seconds)
  local k1 = kit_cpu ()
  print (string.format ("KV WINDOW %s %.3f %.3f %.3f", letter, cpu () - c0, wall () - w0, k1 - k0))
  for i, p in ipairs (plugins) do
    local sum, dev, n = 0, 0, 0
    for _, proc in ipairs (p.instances) do
      local ok, r = proc:to_insert ():get_stats (0, 0, 0, 0)
      if ok then sum, dev, n = sum + r[3], dev + r[4], n + 1 end
    end
    if n > 0 then print (string.format ("KV STATS %s %d %.3f %.3f %d", letter, i, sum / n, dev / n, n)) end
  end
  io.stdout:flush ()
end
print ("KV DONE")
io.stdout:flush ()
-- The buses did get the noise.
local level = buses:front ():peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
if level < -40 then fail (string.format ("the buses are silent (%.1f dBFS)", level)) end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep (0.3)
close_session ()
