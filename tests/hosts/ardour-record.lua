-- Creates a session on the dummy back end with one stereo track and records a
-- take from the back end's inputs, so that the session holds a region whose
-- files the test can replace with its own signal (headless Ardour has no import).
-- Arguments: session folder, session name, sample rate, seconds to record.
local dir, name, rate, seconds = arg[1], arg[2], tonumber(arg[3]), tonumber(arg[4])
assert(dir and name and rate and seconds, "usage: ardour-record.lua DIR NAME RATE SECONDS")

assert(create_session(dir, name, rate), "cannot create the session")
assert(AudioEngine:current_backend_name() == "Dummy", "the dummy back end did not start")

local tracks = Session:new_audio_track(2, 2, nil, 1, "Flanged",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "cannot add the track")
local track = tracks:front()

track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
-- Let the butler finish writing the take.
ARDOUR.LuaAPI.usleep(500000)
Session:disable_record(false, false)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

local regions = 0
for r in track:playlist():region_list():iter() do
  regions = regions + 1
  print("take", r:name(), r:length():samples())
end
assert(regions == 1, "expected one recorded region, found " .. regions)

Session:save_state("", false, false, false, false, false)
close_session()
print("recorded")
