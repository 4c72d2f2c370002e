-- Builds the session of glimra_editor_peer.sh: one track with Glimra (VST3) and one with the peer analyser (LV2),
-- each fed steady noise from the real-host test signal ahead of the plug-in, saved for Ardour's GUI to open.
--   ardour7-lua glimra_editor_peer_session.lua <folder> <session name>
local dir, name = arg[1], arg[2]
local rate = 48000

local function fail (text) print ("KV FAIL " .. text); close_session (); os.exit (1) end

-- The JACK server the script started (JACK_DEFAULT_SERVER), as the GUI uses it later.
local be = AudioEngine:set_backend ("JACK", "", "")
if be:isnil () then print ("KV FAIL no JACK backend"); os.exit (1) end
be:set_sample_rate (rate)
be:set_buffer_size (1024)
if AudioEngine:start (false) ~= 0 then print ("KV FAIL engine did not start"); os.exit (1) end
if not create_session (dir, name, rate) then print ("KV FAIL cannot create session"); os.exit (1) end

-- Track name, plug-in name as the host lists it, its format.
local plugins = {
  { "Glimra", "KV Glimra", ARDOUR.PluginType.VST3 },
  { "Peer", "LSP Spectrum Analyzer x2", ARDOUR.PluginType.LV2 },
}

for _, p in ipairs (plugins) do
  local tl = Session:new_audio_track (2, 2, nil, 1, p[1], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
                                      true)
  if tl:size () ~= 1 then fail ("cannot add track " .. p[1]) end
  local route = tl:front ()
  local g = ARDOUR.LuaAPI.new_luaproc (Session, "KV Test Signal")
  if g:isnil () then fail ("test signal script missing") end
  route:add_processor_by_index (g, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param (g, 0, 2)
  ARDOUR.LuaAPI.set_processor_param (g, 2, 0.3)
  local plugin = ARDOUR.LuaAPI.new_plugin (Session, p[2], p[3], "")
  if plugin:isnil () then fail ("plug-in not found: " .. p[2]) end
  if route:add_processor_by_index (plugin, -1, nil, true) ~= 0 then fail ("cannot insert " .. p[2]) end
  print ("KV TRACK " .. p[1])
end
Session:save_state ("", false, false, false, false, false)
print ("KV SAVED")
close_session ()
