-- Drives our VST3 plug-ins in Ardour 7 headless, editors never opened.
--   ardour7-lua realhost_session.lua phase <folder>    Zendrel's three snare microphones, Chronalt, Glimra on a bus
--   ardour7-lua realhost_session.lua levora <folder>   five Levora tracks and a Duovex track
--   ardour7-lua realhost_session.lua align <folder>    the phase session loaded again, each Zendrel track exported
--                                                      alone, saved as the snapshot "aligned"
--   ardour7-lua realhost_session.lua export <folder>   the Levora session loaded again, the Duovex track and four
--                                                      Levora tracks exported alone, saved as the snapshot "restaged"
-- The first two create their sessions in their own folders; Ardour wants unique track names, and two products use
-- "Snare Top". Each export goes to <folder>/export/<track>.
-- Lines starting with "KV " are read by check_session.py.
local mode, dir = arg[1], arg[2]
local name = ({ align = "phase", export = "levora" })[mode] or mode
local rate = 48000

local function fail (text) print ("KV FAIL " .. text); close_session (); os.exit (1) end

local be = AudioEngine:set_backend ("None (Dummy)", "", "")
if be:isnil () then print ("KV FAIL no dummy backend"); os.exit (1) end
be:set_device_name ("Silence")
be:set_sample_rate (rate)
be:set_buffer_size (512)
if AudioEngine:start (false) ~= 0 then print ("KV FAIL engine did not start"); os.exit (1) end

local function plugin (route, plugin_name)
  local p = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, ARDOUR.PluginType.VST3, "")
  if p:isnil () then fail ("plug-in not found: " .. plugin_name) end
  if route:add_processor_by_index (p, -1, nil, true) ~= 0 then fail ("cannot insert " .. plugin_name) end
  return p
end

local function generator (route, kind, delay, gain)
  local g = ARDOUR.LuaAPI.new_luaproc (Session, "KV Test Signal")
  if g:isnil () then fail ("test signal script missing") end
  route:add_processor_by_index (g, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param (g, 0, kind)
  ARDOUR.LuaAPI.set_processor_param (g, 1, delay)
  ARDOUR.LuaAPI.set_processor_param (g, 2, gain)
end

local function track (track_name, inputs)
  local tl = Session:new_audio_track (inputs, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true)
  if tl:size () ~= 1 then fail ("cannot add track " .. track_name) end
  return tl:front ()
end

local function peak_db (route)
  return route:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
end

local function roll ()
  Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  sleep (0.3)
  Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  sleep (0.2)
  if not Session:transport_rolling () then fail ("transport does not roll") end
end

local function stop ()
  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  sleep (0.3)
end

local levora_tracks = { { "Kick In", 0.9 }, { "Snare Top", 0.5 }, { "Bass DI", 0.12 }, { "Lead Vocals", 0.3 },
                        { "Master Bus", 0.7 } }

-- Waits (at most 10 s) until the transport has stopped: a route's activation is ignored while it rolls, and a
-- previous export may leave it rolling for a moment on a loaded machine.
local function wait_stopped ()
  for _ = 1, 100 do
    if not Session:transport_rolling () then return end
    sleep (0.1)
  end
  fail ("transport still rolling")
end

-- Exports the track alone (every other route inactive) from the session's start.
local function export_alone (track_name, seconds)
  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  wait_stopped ()
  for r in Session:get_routes ():iter () do
    if not r:is_master () and not r:is_monitor () then
      local want = r:name () == track_name
      r:set_active (want, nil)
      if r:active () ~= want then fail ("route " .. r:name () .. " did not change its activation") end
    end
  end
  local e = Session:simple_export ()
  e:set_name ("export")
  e:set_folder (dir .. "/export/" .. track_name)
  e:set_range (0, math.floor (rate * seconds))
  if not e:set_preset ("75969a1c-3133-4694-864b-a1fa50e43348") then fail ("no wav export preset") end
  if not e:run_export () then fail ("export of " .. track_name .. " failed") end
  print ("KV EXPORTED " .. track_name)
end

-- Routes that Lua still holds when the session closes are destroyed with the Lua state, after the engine has gone,
-- and Ardour's teardown then crashes: the modes drop theirs before, and the lists they read go here first.
local function close ()
  collectgarbage ()
  close_session ()
end

-- Every route active again, then saved as a snapshot beside the loaded one.
local function save_as (snapshot)
  wait_stopped ()
  for r in Session:get_routes ():iter () do r:set_active (true, nil) end
  if Session:save_state (snapshot, false, false, false, false, false) ~= 0 then fail ("cannot save " .. snapshot) end
  print ("KV SAVED " .. snapshot)
  close ()
end

local function finish ()
  stop ()
  sleep (1)  -- a few idle ticks after playback
  Session:save_state ("", false, false, false, false, false)
  print ("KV SAVED")
  close ()
end

if mode == "phase" then
  if not create_session (dir, name, rate) then print ("KV FAIL cannot create session"); os.exit (1) end

  -- Three microphones on one snare: the bottom one 37 samples late and inverted, the overhead 120 late.
  for _, t in ipairs ({ { "Snare Top", 0, 0.8 }, { "Snare Bottom", 37, -0.6 }, { "OH L", 120, 0.4 } }) do
    local r = track (t[1], 1)
    generator (r, 1, t[2], t[3])
    plugin (r, "KV Zendrel")
  end

  local chronalt = track ("Chronalt", 2)
  generator (chronalt, 0, 0, 0.25)
  plugin (chronalt, "KV Chronalt")

  local rl = Session:new_audio_route (2, 2, nil, 1, "Glimra Bus", ARDOUR.PresentationInfo.Flag.AudioBus,
                                      ARDOUR.PresentationInfo.max_order)
  if rl:size () ~= 1 then fail ("cannot add bus") end
  local bus = rl:front ()
  generator (bus, 0, 0, 0.5)
  plugin (bus, "KV Glimra")

  roll ()
  sleep (3)
  print (string.format ("KV LEVEL Glimra Bus %.2f", peak_db (bus)))
  print (string.format ("KV ROLLED %.3f", Session:transport_sample () / rate))
  rl, bus, chronalt = nil, nil, nil
  finish ()
elseif mode == "levora" then
  if not create_session (dir, name, rate) then print ("KV FAIL cannot create session"); os.exit (1) end
  for _, t in ipairs (levora_tracks) do
    local r = track (t[1], 2)
    generator (r, 2, 0, t[2])
    plugin (r, "KV Levora")
  end
  local duovex = track ("Duovex", 2)
  generator (duovex, 0, 0, 0.25)
  plugin (duovex, "KV Duovex")
  roll ()
  sleep (6)
  for _, t in ipairs (levora_tracks) do
    print (string.format ("KV LEVEL %s %.2f %.2f", t[1], 20 * math.log (math.abs (t[2]), 10),
                          peak_db (Session:route_by_name (t[1]))))
  end
  duovex = nil
  finish ()
elseif mode == "align" then
  if not load_session (dir, name) then print ("KV FAIL cannot load session"); os.exit (1) end
  for _, t in ipairs ({ "Snare Top", "Snare Bottom", "OH L" }) do export_alone (t, 0.25) end
  save_as ("aligned")
elseif mode == "export" then
  if not load_session (dir, name) then print ("KV FAIL cannot load session"); os.exit (1) end
  export_alone ("Duovex", 1)
  for i = 1, 4 do export_alone (levora_tracks[i][1], 0.25) end
  save_as ("restaged")
else
  print ("KV FAIL unknown mode " .. tostring (mode))
  os.exit (1)
end
