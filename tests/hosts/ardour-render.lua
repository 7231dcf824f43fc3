-- Loads the session that ardour-record.lua made (its take now holds the test
-- signal), inserts Zarvex as a Linux VST on the stereo track, selects one of its
-- programs and exports the session as 32-bit float WAV. Writes what the host saw
-- of the plug-in to a report file, one "key value..." per line.
-- Arguments: session folder, session name, region start (frames), program number,
-- tail (frames), export folder, export preset id, report file.
local dir, name = arg[1], arg[2]
local regionStart, program, tail = tonumber(arg[3]), tonumber(arg[4]), tonumber(arg[5])
local exportDir, presetId, reportPath = arg[6], arg[7], arg[8]
assert(reportPath, "usage: ardour-render.lua DIR NAME START PROGRAM TAIL EXPORTDIR PRESET REPORT")

local report = assert(io.open(reportPath, "w"))
local function say(...)
  report:write(table.concat({...}, " "), "\n")
  report:flush()
end

assert(load_session(dir, name), "cannot load the session")

-- Nothing may shape the signal but the plug-in: no region or transport fades.
Session:cfg():set_use_region_fades(false)
Session:cfg():set_use_transport_fades(false)
Session:cfg():set_use_monitor_fades(false)

local route = Session:route_by_name("Flanged")
assert(not route:isnil(), "the track is missing")
local track = route:to_track()
-- A six-channel plug-in would otherwise widen the stereo track.
track:set_strict_io(true)

local regionLength = 0
for r in track:playlist():region_list():iter() do
  local ar = r:to_audioregion()
  ar:set_fade_in_active(false)
  ar:set_fade_out_active(false)
  ar:set_envelope_active(false)
  r:set_position(Temporal.timepos_t(regionStart))
  regionLength = r:length():samples()
end
assert(regionLength > 0, "the track has no region")
say("region", regionStart, regionLength)

local proc = ARDOUR.LuaAPI.new_plugin(Session, "Zarvex", ARDOUR.PluginType.LXVST, "")
assert(not proc:isnil(), "Ardour does not know the Zarvex Linux VST")
-- Inserted inactive on a switched-off track: it starts processing together
-- with the probe (below).
route:set_active(false, nil)
assert(track:add_processor_by_index(proc, 0, nil, false) == 0, "cannot insert the plug-in")
local insert = proc:to_insert()
local plugin = insert:plugin(0)

-- The pass-through probe right before Zarvex runs in the same cycles and notes
-- where the sound first reaches the chain. Both are switched on while the track
-- is off, and the host runs no processor of a track that is off, so both begin
-- with the track's first cycle.
local probe = ARDOUR.LuaAPI.new_plugin(Session, "ZarvexProbe", ARDOUR.PluginType.LXVST, "")
assert(not probe:isnil(), "Ardour does not know the probe module")
assert(track:add_processor_by_index(probe, 0, nil, false) == 0, "cannot insert the probe")
-- The program is chosen before anything runs: the sweep must not first run at
-- another program's rate.
local uri = string.format("VST:%s:%04d", plugin:unique_id(), program)
local preset = plugin:preset_by_uri(uri)
assert(preset, "the host has no program " .. uri)
assert(plugin:load_preset(preset), "cannot load program " .. uri)
say("loaded", uri)

proc:activate()
probe:activate()
route:set_active(true, nil)
assert(route:active(), "the track did not switch on")
local order = {}
local i = 0
while true do
  local p = track:nth_plugin(i)
  if p:isnil() then break end
  order[#order + 1] = p:name()
  i = i + 1
end
say("chain", table.concat(order, ","))
assert(table.concat(order, ",") == "ZarvexProbe,Zarvex", "the probe is not right before Zarvex")

say("plugin", plugin:name())
say("maker", plugin:maker())
say("unique_id", plugin:unique_id())
say("latency", insert:signal_latency())
say("track_channels", track:n_inputs():n_audio(), track:n_outputs():n_audio())

say("parameters", plugin:parameter_count())
for i = 0, plugin:parameter_count() - 1 do
  local _, refs = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  local d = refs[2]
  say("parameter", i, d.label)
  -- The kind of control the host makes of it: a toggle, or steps over a range.
  say("descriptor", i, d.toggled and "toggle" or "range", d.lower, d.upper, d.step, d.largestep)
end

local factory = 0
for p in plugin:get_info():get_presets(false):iter() do
  if not p.user then
    factory = factory + 1
    say("program", p.uri, p.label)
  end
end
say("programs", factory)

local export = Session:simple_export()
assert(export:set_preset(presetId), "the float export preset is missing")
export:set_folder(exportDir)
export:set_name("zarvex-ardour")
local exportEnd = regionStart + regionLength + tail
export:set_range(0, exportEnd)
-- What the export must hold, said before it runs: Ardour may die after writing it.
say("export_range", 0, exportEnd)
assert(export:run_export(), "the export failed")
say("export", 0, exportEnd)

close_session()
say("done")
report:close()
