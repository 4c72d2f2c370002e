-- One measuring session in Ardour 7 headless (dummy backend, 48 kHz, 512 frames, no editor) for the bench scripts
-- that set one of our plug-ins against a peer:
--   ardour7-lua bus_instances_session.lua <plug-in name or URI | none> <VST3|LV2> <folder> <buses> <seconds>
-- Creates <buses> stereo buses fed with steady noise, each with one instance of the plug-in (none: the host alone),
-- rolls and prints "KV ROLLING" when the transport runs, then "KV DONE" after <seconds>; the caller measures the
-- process between the two lines.
local name, kind, dir, count, seconds = arg[1], arg[2], arg[3], tonumber (arg[4]), tonumber (arg[5])

local function fail (text) print ("KV FAIL " .. text); os.exit (1) end

local be = AudioEngine:set_backend ("None (Dummy)", "", "")
if be:isnil () then fail ("no dummy backend") end
be:set_device_name ("Silence")
be:set_sample_rate (48000)
be:set_buffer_size (512)
if AudioEngine:start (false) ~= 0 then fail ("engine did not start") end
if not create_session (dir, "bench", 48000) then fail ("cannot create session") end

-- One track of steady noise feeds every bus through an aux send.
local tl = Session:new_audio_track (2, 2, nil, 1, "Noise", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
                                    true)
if tl:size () ~= 1 then fail ("cannot add the noise track") end
local noise = tl:front ()
local g = ARDOUR.LuaAPI.new_luaproc (Session, "KV Test Signal")
if g:isnil () then fail ("test signal script missing") end
noise:add_processor_by_index (g, 0, nil, true)
ARDOUR.LuaAPI.set_processor_param (g, 0, 2)    -- steady noise
ARDOUR.LuaAPI.set_processor_param (g, 2, 0.25)
local buses = Session:new_audio_route (2, 2, nil, count, "Bus", ARDOUR.PresentationInfo.Flag.AudioBus,
                                       ARDOUR.PresentationInfo.max_order)
if buses:size () ~= count then fail ("cannot add the buses") end
local types = { VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 }
for bus in buses:iter () do
  if noise:add_aux_send (bus, noise:amp ()) ~= 0 then fail ("cannot send to a bus") end  -- before the fader
  if name ~= "none" then
    local p = ARDOUR.LuaAPI.new_plugin (Session, name, types[kind], "")
    if p:isnil () then fail ("plug-in not found: " .. name) end
    if bus:add_processor_by_index (p, -1, nil, true) ~= 0 then fail ("cannot insert " .. name) end
  end
end
-- New sends start silent.
for i = 0, count - 1 do
  noise:nth_send (i):to_send ():gain_control ():set_value (1.0, PBD.GroupControlDisposition.NoGroup)
end

Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
sleep (0.5)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
sleep (2)  -- past the plug-ins' start-up
if not Session:transport_rolling () then fail ("transport does not roll") end
print ("KV ROLLING")
io.stdout:flush ()
sleep (seconds)
print ("KV DONE")
io.stdout:flush ()
-- The buses did get the noise (about -12 dBFS peak).
local level = buses:front ():peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
if level < -40 then fail (string.format ("the buses are silent (%.1f dBFS)", level)) end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep (0.3)
close_session ()
