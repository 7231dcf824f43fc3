-- Creates a session on the dummy back end with one stereo track and Zarvex on it
-- as a Linux VST, for Ardour's graphical interface to open with the plug-in's
-- window. Prints the ids the interface names that window by.
-- Arguments: session folder, session name.
local dir, name = arg[1], arg[2]
assert(dir and name, "usage: ardour-editor.lua DIR NAME")

assert(create_session(dir, name, 48000), "cannot create the session")
local tracks = Session:new_audio_track(2, 2, nil, 1, "Flanged",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "cannot add the track")
local track = tracks:front()

local proc = ARDOUR.LuaAPI.new_plugin(Session, "Zarvex", ARDOUR.PluginType.LXVST, "")
assert(not proc:isnil(), "Ardour does not know the Zarvex Linux VST")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot insert the plug-in")

print("route", track:to_stateful():id():to_s())
print("processor", proc:to_stateful():id():to_s())
Session:save_state("", false, false, false, false, false)
close_session()
print("saved")
