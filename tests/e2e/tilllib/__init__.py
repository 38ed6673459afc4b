"""Pieces of a simulated till for the end-to-end tests and the demo.

Each piece starts real processes on this machine and stops exactly what it started: by process
id, or by its own Wine prefix.
"""
