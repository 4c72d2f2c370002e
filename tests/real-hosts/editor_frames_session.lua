-- Builds the session of editor-frames.sh: one track per product, each fed the real-host test signal ahead of the
-- plug-in, saved for Ardour's GUI to open. With "peer", the session of bench/editor_vs_peer.sh instead: one track
-- with the named product (Glimra when none is named) and one with the peer analyser (LV2), both fed noise, on the
-- JACK server the script started (JACK_DEFAULT_SERVER), as the GUI uses it later.
--   ardour7-lua editor_frames_session.lua <folder> <session name> [peer [product]]
local dir, name, peer, product = arg[1], arg[2], arg[3] == "peer", arg[4] or "Glimra"
local rate = 48000

local function fail (text) print ("KV FAIL " .. text); close_session (); os.exit (1) end

local be = AudioEngine:set_backend (peer and "JACK" or "None (Dummy)", "", "")
if be:isnil () then print ("KV FAIL no audio backend"); os.exit (1) end
if not peer then be:set_device_name ("Silence") end
be:set_sample_rate (rate)
be:set_buffer_size (1024)
if AudioEngine:start (false) ~= 0 then print ("KV FAIL engine did not start"); os.exit (1) end
if not create_session (dir, name, rate) then print ("KV FAIL cannot create session"); os.exit (1) end

-- Track name, plug-in name as the host lists it, test signal kind (0 sine, 1 snare hits, 2 noise), plug-in format.
local products = {
  { "Stiltor", "KV Stiltor", 2 }, { "Orbestin", "KV Orbestin", 2 }, { "Ferrowin", "KV Ferrowin", 0 },
  { "Zendrel", "KV Zendrel", 1 }, { "Brakkor", "KV Brakkor", 1 }, { "Levora", "KV Levora", 2 },
  { "Glimra", "KV Glimra", 2 }, { "Versamo", "KV Versamo", 0 }, { "Duovex", "KV Duovex", 0 },
  { "Chronalt", "KV Chronalt", 0 }, { "Quillmark", "KV Quillmark", 0 },
}
if peer then
  local chosen
  for _, p in ipairs (products) do
    if p[1] == product then chosen = p end
  end
  if not chosen then fail ("no product " .. product) end
  products = { { chosen[1], chosen[2], 2 }, { "Peer", "LSP Spectrum Analyzer x2", 2, ARDOUR.PluginType.LV2 } }
end

for _, p in ipairs (products) do
  local tl = Session:new_audio_track (2, 2, nil, 1, p[1], ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
                                      true)
  if tl:size () ~= 1 then fail ("cannot add track " .. p[1]) end
  local route = tl:front ()
  local g = ARDOUR.LuaAPI.new_luaproc (Session, "KV Test Signal")
  if g:isnil () then fail ("test signal script missing") end
  route:add_processor_by_index (g, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param (g, 0, p[3])
  ARDOUR.LuaAPI.set_processor_param (g, 2, 0.3)
  local plugin = ARDOUR.LuaAPI.new_plugin (Session, p[2], p[4] or ARDOUR.PluginType.VST3, "")
  if plugin:isnil () then fail ("plug-in not found: " .. p[2]) end
  if route:add_processor_by_index (plugin, -1, nil, true) ~= 0 then fail ("cannot insert " .. p[2]) end
  print ("KV TRACK " .. p[1])
end
Session:save_state ("", false, false, false, false, false)
print ("KV SAVED")
close_session ()
