// The real clock.
