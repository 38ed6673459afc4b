"""A device of the simulated till on a pseudo-terminal, made a COM port of a Wine prefix."""

SERIAL_MAP = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"


class ComPortDevice:
    """For a device whose pseudo-terminal's slave side is `self.pty`: attach() makes it COMn of a
    prefix, with the name it has in the serial map."""

    def attach(self, prefix, com, device):
        """Makes COMn of the prefix this device: the DOS device link now; the serial map entry
        needs a running wineserver (the map is volatile), see add_to_serial_map."""
        prefix.dosdevice(com.lower(), self.pty)
        self.com = com
        self.device = device
        return self

    def add_to_serial_map(self, prefix):
        prefix.reg_add(SERIAL_MAP, self.device, self.com)

    def detach(self, prefix):
        link = prefix.path / "dosdevices" / self.com.lower()
        if link.is_symlink():
            link.unlink()
