-- Makes the session for the DAW tests in Ardour's GUI (ardour7-lua, no display): one mono track
-- with ZV_VELL on it, monitoring its input so the plug-in hears it with the transport stopped:
-- the Dummy backend's sine ("sine"), or nothing, the track's input left unconnected ("none").
-- Saves, and prints the track's and the plug-in's IDs for the script that marks the plug-in's
-- window as open.
-- Arguments: session folder, session name, input (sine or none).
local dir, name, input = arg[1], arg[2], arg[3]
assert (dir and name and (input == "sine" or input == "none"), "usage: gui_session.lua DIR NAME sine|none")

dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "sine_backend.lua")
local fail = failAndExit

createSineSession (dir, name)

local nogroup = PBD.GroupControlDisposition.NoGroup
local list = Session:new_audio_track (1, 2, nil, 1, "Bass", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, false)
if list:size () ~= 1 then fail ("track not created") end
local track = list:front ()
track:input ():disconnect_all (nil)
if input == "sine" then
	track:input ():audio (0):connect ("system:capture_1")
end

local proc = ARDOUR.LuaAPI.new_plugin (Session, "ZV_VELL", ARDOUR.PluginType.VST3, "")
if proc:isnil () then fail ("ZV_VELL could not be instantiated") end
if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("ZV_VELL not added") end

-- Monitoring is a real-time control: saved before the change has landed, the session would
-- monitor nothing and the plug-in would hear silence.
track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, nogroup)
local waited = 0
while track:monitoring_control ():get_value () ~= ARDOUR.MonitorChoice.MonitorInput do
	if waited > 100 then fail ("monitoring did not take the input") end
	sleep (0.05)
	waited = waited + 1
end

if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("the session could not be saved") end
print (string.format ("ids: route %s processor %s", track:to_stateful ():id ():to_s (), proc:to_stateful ():id ():to_s ()))
close_session ()
print ("session saved")
