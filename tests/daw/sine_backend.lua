-- Shared by the DAW test scripts (ardour7-lua), loaded with dofile: the Dummy backend on its
-- generated sine input, and a failure that ends the script.
function failAndExit (message)
	print ("FAIL: " .. message)
	os.exit (1)
end

-- Selects the Dummy backend with "Sine Wave" (a sine on system:capture_1) and 512-sample blocks;
-- the engine starts with the session that is created or loaded next.
function useSineBackend ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	if backend:isnil () then failAndExit ("no Dummy backend") end
	backend:set_device_name ("Sine Wave")
	backend:set_buffer_size (512)
end

-- A new session on that backend at 48 kHz.
function createSineSession (dir, name)
	useSineBackend ()
	if not create_session (dir, name, 48000) then failAndExit ("the session could not be created") end
end
