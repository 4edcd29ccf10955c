"""A download through the labgrid driver: pytest --lg-env ENV test_torvan.py.

TORVAN_IMAGE names the image (an Intel HEX file), TORVAN_SWITCHES further
kestrosim switches separated by spaces; a failed download fails the test with
kestrosim's message.
"""

import os

import pytest


@pytest.fixture
def torvan(target):
    driver = target.get_driver("TorvanDriver")
    target.activate(driver)
    return driver


def test_download(torvan):
    image = os.environ["TORVAN_IMAGE"]
    switches = os.environ.get("TORVAN_SWITCHES", "").split()
    log = torvan.download(image, switches=switches)
    assert "Download complete" in log
