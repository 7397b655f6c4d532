-- Second process of the DAW test (ardour7-lua): reopens the saved session, finds ZV_VELL again on
-- both tracks and compares every control input with the value the first process saved; then
-- checks the recorded takes (32-bit float or 16/24-bit WAV files): each must hold finite samples,
-- sound, and differ from the take of the dry input, and the mono track's must be as loud as the
-- stereo track's.
-- Arguments: session folder, session name, file of expected values, then the recorded WAV files.
local dir, name, expectedFile = arg[1], arg[2], arg[3]
assert (dir and name and expectedFile, "usage: reopen_session.lua DIR NAME EXPECTED-FILE WAV...")

local failures = 0
local function fail (message)
	print ("FAIL: " .. message)
	failures = failures + 1
end

dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "sine_backend.lua")
useSineBackend ()

local session = load_session (dir, name)
if not session then
	print ("FAIL: the saved session could not be opened")
	os.exit (1)
end

local function findPlugin (trackName)
	local route = Session:route_by_name (trackName)
	if route:isnil () then return nil end
	local i = 0
	while true do
		local proc = route:nth_plugin (i)
		if proc:isnil () then return nil end
		if proc:display_name () == "ZV_VELL" or proc:name () == "ZV_VELL" then return proc end
		i = i + 1
	end
end

local checked = 0
for line in io.lines (expectedFile) do
	local trackName, n, value = line:match ("^(.-)\t(%d+)\t(.+)$")
	local proc = findPlugin (trackName)
	if not proc then
		fail ("ZV_VELL not found on " .. trackName .. " after reopening")
	else
		-- Values are normalised (0..1); the plug-in's own state rounds them within 1e-4.
		local now = ARDOUR.LuaAPI.get_processor_param (proc, tonumber (n), true)
		if math.abs (now - tonumber (value)) > 1e-4 then
			fail (string.format ("%s control %s: saved %s, reopened %.9g", trackName, n, value, now))
		end
		checked = checked + 1
	end
end
print (string.format ("%d parameter values compared", checked))
if checked ~= 3 * 39 then fail ("expected " .. 3 * 39 .. " saved values, read " .. checked) end

close_session ()

-- Reads the samples of a WAV file (RIFF or RF64; PCM 16/24/32 bit or IEEE float 32 bit).
local function readWav (path)
	local f = io.open (path, "rb")
	if not f then return nil, "cannot open" end
	local data = f:read ("a")
	f:close ()
	local riff = data:sub (1, 4)
	if (riff ~= "RIFF" and riff ~= "RF64") or data:sub (9, 12) ~= "WAVE" then return nil, "not a WAV file" end
	local pos, format, bits = 13, nil, nil
	while pos + 8 <= #data do
		local id, size = data:sub (pos, pos + 3), string.unpack ("<I4", data, pos + 4)
		local body = pos + 8
		if id == "fmt " then
			format, bits = string.unpack ("<I2", data, body), string.unpack ("<I2", data, body + 14)
			if format == 0xFFFE then format = string.unpack ("<I2", data, body + 24) end
		elseif id == "data" then
			if size == 0xFFFFFFFF or body + size - 1 > #data then size = #data - body + 1 end
			if not format then return nil, "no format chunk before the data" end
			local samples, width = {}, bits // 8
			local code
			if format == 3 and bits == 32 then code = "<f"
			elseif format == 1 and bits == 16 then code = "<i2"
			elseif format == 1 and bits == 24 then code = "<i3"
			elseif format == 1 and bits == 32 then code = "<i4"
			else return nil, string.format ("unsupported format %d/%d", format, bits) end
			local scale = format == 3 and 1.0 or 1.0 / (2 ^ (bits - 1))
			for p = body, body + size - width, width do
				samples[#samples + 1] = string.unpack (code, data, p) * scale
			end
			return samples
		end
		pos = body + size + (size % 2)
	end
	return nil, "no data chunk"
end

-- A take that is the dry input, delayed by up to 4096 samples, went past the plug-in unprocessed:
-- returns that delay, or nil. Compares a tenth of a second from the middle of the take.
local function lagOfDryCopy (take, dry)
	local start, window = #take // 2, 4800
	for lag = -4096, 4096 do
		local same = true
		for n = start, start + window - 1 do
			local d = dry[n - lag]
			if not d or math.abs (take[n] - d) > 1e-4 then
				same = false
				break
			end
		end
		if same then return lag end
	end
	return nil
end

-- Each capture track records both sides of its plug-in track: "Take1_Capture Mono-1%L.wav".
local expectedTakes = {}
for _, track in ipairs ({ "Mono", "MonoStrict", "Stereo" }) do
	for _, side in ipairs ({ "L", "R" }) do expectedTakes[track .. " " .. side] = false end
end
local drySamples, levels = nil, {}
for i = 4, #arg do
	if arg[i]:match ("Capture Dry%-%d+%.wav$") then drySamples = readWav (arg[i]) end
end
if not drySamples then fail ("no take of the dry input") end

for i = 4, #arg do
	local track, side = arg[i]:match ("Capture (%a+)%-%d+%%(%a)%.wav$")
	if track and expectedTakes[track .. " " .. side] ~= nil then expectedTakes[track .. " " .. side] = true end
	local samples, err = readWav (arg[i])
	if not track then samples = nil end -- the dry take itself
	if not track then
		-- nothing to check
	elseif not samples then
		fail (arg[i] .. ": " .. err)
	else
		local peak, sum, bad = 0.0, 0.0, 0
		for _, x in ipairs (samples) do
			if x ~= x or x == math.huge or x == -math.huge then
				bad = bad + 1
			else
				peak = math.max (peak, math.abs (x))
				sum = sum + x * x
			end
		end
		local rms = #samples > 0 and math.sqrt (sum / #samples) or 0
		print (string.format ("%s: %d samples, peak %.6f, rms %.6f, non-finite %d", arg[i], #samples, peak, rms, bad))
		if #samples < 48000 then fail (arg[i] .. ": shorter than a second") end
		if bad > 0 then fail (arg[i] .. ": non-finite samples") end
		if peak < 1e-3 or rms < 1e-4 then fail (arg[i] .. ": silent") end
		levels[track .. " " .. side] = rms

		local lag = drySamples and lagOfDryCopy (samples, drySamples)
		if lag then fail (string.format ("%s: the dry input (%d samples later), not processed by the plug-in", arg[i], lag)) end
	end
end
for take, seen in pairs (expectedTakes) do
	if not seen then fail ("no take of the " .. take .. " side") end
end

-- The same source sounds the same on the mono track (strict I/O off: both plug-in outputs reach
-- the track's outputs) as on the stereo track fed on one side. The two plug-ins started a few
-- blocks apart, so the levels are compared, not the samples. (With strict I/O on, Ardour keeps
-- one output and pans it to both sides.)
for _, side in ipairs ({ "L", "R" }) do
	local mono, stereo = levels["Mono " .. side], levels["Stereo " .. side]
	if mono and stereo and math.abs (mono - stereo) > 0.1 * math.max (mono, stereo) then
		fail (string.format ("side %s: the mono track's level %.6f is not the stereo track's %.6f", side, mono, stereo))
	end
end

if failures > 0 then os.exit (1) end
print ("reopened: every value kept, every take sounds")
