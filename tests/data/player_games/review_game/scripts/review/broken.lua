-- Fails every time it is required.
brokenRuns = (brokenRuns or 0) + 1
error("review.broken cannot load")
