-- First process of the DAW test (ardour7-lua): builds a session on the Dummy backend's sine input,
-- puts ZV_VELL on mono tracks (strict I/O off and on) and on a stereo track, sets a few
-- parameters, rolls and records what each plug-in track puts out, saves, and writes every
-- parameter value it saved to a file for the second process.
-- Arguments: session folder, session name, file for the expected parameter values.
local dir, name, expectedFile = arg[1], arg[2], arg[3]
assert (dir and name and expectedFile, "usage: record_session.lua DIR NAME EXPECTED-FILE")

dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "sine_backend.lua")
local fail = failAndExit

createSineSession (dir, name)

local found = false
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	if p.name == "ZV_VELL" and p.type == ARDOUR.PluginType.VST3 then found = true end
end
if not found then fail ("ZV_VELL is not among the VST3 plug-ins the session lists") end

local nogroup = PBD.GroupControlDisposition.NoGroup

-- Inputs are never connected automatically: Ardour would do so later, from its own thread, and
-- add the backend's other sine inputs to what the capture tracks record.
local function newTrack (inputs, outputs, trackName)
	local list = Session:new_audio_track (inputs, outputs, nil, 1, trackName,
	                                      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false)
	if list:size () ~= 1 then fail ("track " .. trackName .. " not created") end
	return list:front ()
end

-- A few parameters away from their defaults, by control-input number (normalised values).
local settings = { { 6, 0.75 }, { 7, 0.625 }, { 11, 0.25 }, { 24, 0.5 }, { 27, 1.0 } }

local function addPlugin (track)
	local proc = ARDOUR.LuaAPI.new_plugin (Session, "ZV_VELL", ARDOUR.PluginType.VST3, "")
	if proc:isnil () then fail ("ZV_VELL could not be instantiated") end
	if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("ZV_VELL not added to " .. track:name ()) end

	local plugin = proc:to_insert ():plugin (0)
	local controls = 0
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then controls = controls + 1 end
	end
	print (string.format ("%s: %d control inputs", track:name (), controls))
	if controls ~= 39 then fail ("expected 39 control inputs, found " .. controls) end

	for _, s in ipairs (settings) do
		ARDOUR.LuaAPI.set_processor_param (proc, s[1], s[2])
		local taken = ARDOUR.LuaAPI.get_processor_param (proc, s[1], true)
		if math.abs (taken - s[2]) > 1e-6 then
			fail (string.format ("control %d set to %g reads back %g", s[1], s[2], taken))
		end
	end
	return proc
end

local function describe (track, proc)
	local insert = proc:to_insert ()
	print (string.format ("%s: plug-in audio inputs %d (natural %d), strict I/O %s, active %s", track:name (),
	                      insert:input_streams ():n_audio (), insert:natural_input_streams ():n_audio (),
	                      tostring (track:strict_io ()), tostring (proc:active ())))
end

-- Each plug-in track takes the sine on its first input only: a mono source on a mono track (as
-- the session makes it, strict I/O off, and with strict I/O on), and the same source on a stereo
-- track fed on one side. A stereo capture track records each plug-in track's two outputs.
local layouts = {
	{ name = "Mono", inputs = 1 },
	{ name = "MonoStrict", inputs = 1, strict = true },
	{ name = "Stereo", inputs = 2 },
}
local plugins = {}

for _, l in ipairs (layouts) do
	local source = newTrack (l.inputs, 2, "Bass " .. l.name)
	local capture = newTrack (2, 2, "Capture " .. l.name)
	source:input ():disconnect_all (nil)
	capture:input ():disconnect_all (nil)
	source:input ():audio (0):connect ("system:capture_1")
	if l.strict then source:set_strict_io (true) end

	local proc = addPlugin (source)
	describe (source, proc)
	plugins[#plugins + 1] = { track = source, proc = proc }

	source:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, nogroup)
	for i = 0, 1 do
		capture:input ():audio (i):connect (source:output ():audio (i):name ())
	end
	capture:rec_enable_control ():set_value (1, nogroup)
end

-- The sine itself, recorded beside the takes: a take equal to it went past the plug-in unprocessed.
local dry = newTrack (1, 1, "Capture Dry")
dry:input ():disconnect_all (nil)
dry:input ():audio (0):connect ("system:capture_1")
dry:rec_enable_control ():set_value (1, nogroup)

Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
sleep (4)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep (1)
Session:disable_record (false, false)

if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("the session could not be saved") end

-- Every control input's value as the saved session holds it, for the second process to compare.
local out = io.open (expectedFile, "w")
for _, p in ipairs (plugins) do
	local track, proc = p.track, p.proc
	for n = 0, 38 do
		local value = ARDOUR.LuaAPI.get_processor_param (proc, n, true)
		out:write (string.format ("%s\t%d\t%.9g\n", track:name (), n, value))
	end
end
out:close ()

close_session ()
print ("recorded and saved")
