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

-- Waits (at most a minute) until done() holds.
local function waitFor(done)
  for _ = 1, 1200 do
    if done() then return true end
    ARDOUR.LuaAPI.usleep(50000)
  end
  return done()
end

track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
-- The take's length follows the session's clock, not the wall clock: on a busy
-- machine the engine may run late.
assert(waitFor(function() return Session:transport_sample() >= math.floor(seconds * rate) end),
  "the transport did not roll")
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
assert(waitFor(function() return not Session:transport_rolling() end), "the transport did not stop")
-- Let the butler finish writing the take.
ARDOUR.LuaAPI.usleep(500000)
Session:disable_record(false, false)
track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

-- The take as the session plays it: its length, where it starts in its files,
-- and the files themselves (what the test overwrites with its signal).
local regions = 0
for r in track:playlist():region_list():iter() do
  regions = regions + 1
  print("take", r:name(), r:length():samples(), r:start():samples())
  local ar = r:to_audioregion()
  for c = 0, ar:n_channels() - 1 do
    print("source", c, r:source(c):to_filesource():path())
  end
end
assert(regions == 1, "expected one recorded region, found " .. regions)

Session:save_state("", false, false, false, false, false)
close_session()
print("recorded")
